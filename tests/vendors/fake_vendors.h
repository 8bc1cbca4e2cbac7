// Adapters that do as a test tells them.
#pragma once

#include <string>
#include <utility>

#include "tests/support/fixture.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez::test {

// Signs in at once with the credential "outside-credential".
class FakeLogin final : public AccountVendor {
 public:
  FakeLogin(Sdk& sdk, std::string key)
      : AccountVendor(sdk, std::move(key), operations_of<FakeLogin>(), {Ability::kAccount}) {}

  // Keeps the options before running on_init, so the listeners work even while a test holds the
  // callback back or fails the start.
  void init(const VendorOptions& opt, const Callback& cb) override {
    opt_ = opt;
    ++inits;
    on_init(cb);
  }
  void login(const Value&) override {
    // A truthy refusal becomes the second argument of the failed sign-in, in place of the account.
    if (refusal.truthy()) return opt_.auth_listener(false, refusal);
    opt_.auth_listener(true, map({{"platform", type_name()}, {"ptoken", "outside-credential"}}),
                       map({{"n", 1}}));
  }
  // Reports whatever the argument, so even a logout marked as the caller's own is heard.
  void logout(const Value&) override { opt_.logout_listener(map()); }
  bool use_user_center() override { return uses_centre; }
  void bind(const Callback&) override {}
  void bind_logout(const Callback& cb) override { cb(); }
  bool login_fail(const Value& status, const Value&, const Callback& fail_cb) override {
    // The first value that on_failure returns says whether this adapter took over the failure.
    return on_failure(status, fail_cb).first().truthy();
  }
  VendorList get_umbrella_vendors(const Value&) override { return proxies; }

  const VendorOptions& opt() const { return opt_; }

  int inits = 0;
  bool uses_centre = false;
  Value refusal;
  VendorList proxies;
  // Succeeds at once by default. A test replaces it to fail, or to keep the callback and finish
  // later.
  Callback on_init = [](const Callback& cb) { cb(true); };
  Callback on_failure;
};

// Has a desk without declaring the ability, and no `init`.
class FakeDesk final : public Vendor {
 public:
  // Its type name stays DESK whichever key a test registers it under.
  explicit FakeDesk(Sdk& sdk) : Vendor(sdk, "DESK", operations_of<FakeDesk>()) {}

  // Hands the parameters back, so a test can see what the caller filled in.
  void show_custom_service(const Value& params, const Callback& cb) override { cb(true, params); }
};

}  // namespace vuvodez::test
