// A game whose package holds one account and payment vendor, "TESTER", which the test plays.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/game.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez::test {

// Records what it is asked, and reports only when the test makes it.
class PlayedVendor final : public AccountVendor {
 public:
  explicit PlayedVendor(Sdk& sdk);

  void init(const VendorOptions& opt, const Callback& cb) override;
  void login(const Value& ext) override { logins.callback()(ext); }
  void logout(const Value& manual) override { logouts.callback()(manual); }
  void exit() override { exits.callback()(); }
  void open_user_center() override { pages.callback()(); }
  bool login_fail(const Value& status, const Value& params, const Callback& fail_cb) override;
  bool can_pay() override { return is_able_to_pay; }
  Value product_list() override { return products; }
  bool skip_qv_order() override { return skips_order; }
  void pay(const Value& product_id, const Value& count, const Value& order_id, const Value& body,
           const Value& override_options) override;

  const VendorOptions& report() const { return opt_; }
  // Reports that the outside account `pid` has signed in.
  void authorise(std::string_view pid = "alice") const;
  static Value result_of(std::string_view pid);

  Spy inits, logins, logouts, exits, pages, failures, payments;
  bool takes_failures_over = false;
  bool is_able_to_pay = true;
  bool skips_order = false;
  Value products = map();
};

class GatewayFixture : public Fixture {
 public:
  explicit GatewayFixture(Os os);

  Game& game() { return game_; }
  Gateway& gateway() { return use<Gateway>(); }
  // Installs the vendor at its first use in a run, which must come before `init`.
  PlayedVendor& vendor();
  // Initialises, and acquires through the vendor.
  void acquire_through_vendor();

  // The next reply of the gateway API is this JSON text, or this HTTP status alone.
  void answer(std::string_view api, std::string_view json, int http_status = 200);
  void answer_status(std::string_view api, int http_status, int times = 1);
  size_t requests(std::string_view api);
  // The body of the last request to the API.
  Value sent(std::string_view api);
  Value stored(std::string_view key);

  // From now on, notes these topics in `order()` as they are published.
  void follow(const std::vector<std::string>& topics);
  const std::vector<std::string>& order() const { return order_; }

 private:
  Game game_{world(), device()};
  std::vector<std::string> order_;
};

class GatewayTest : public ::testing::WithParamInterface<Os>, public GatewayFixture {
 public:
  GatewayTest() : GatewayFixture(GetParam()) {}
};

// For what is the same on every OS.
class AndroidGatewayTest : public GatewayFixture {
 public:
  AndroidGatewayTest() : GatewayFixture(Os::kAndroid) {}
};

using Names = std::vector<std::string>;

}  // namespace vuvodez::test
