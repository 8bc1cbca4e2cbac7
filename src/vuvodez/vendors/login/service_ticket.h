// `vendors.st_account`, the vendor ST_LOGIN: logs a player in again, without a page, with a service ticket of
// the account centre that an earlier login produced. The caller passes the ticket, or the vendor keeps the
// one of the last quick login in its region.
#pragma once

#include "vuvodez/vendors/login/region_store.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class ServiceTicketLogin final : public AccountVendor {
 public:
  explicit ServiceTicketLogin(Sdk& sdk);

  void init(const VendorOptions& opt, const Callback& cb) override;
  // A ticket in `pass_ext.st` wins over the kept one.
  void login(const Value& ext) override;
  // Forgets the kept ticket.
  void logout(const Value& manual) override;
  // Whether OFFICIAL has a last sign-in and a ticket is kept for the region.
  bool can_auto_login() override;
  // Only records the failure.
  bool login_fail(const Value& status, const Value& last_login_params, const Callback& fail_cb) override;

 private:
  void on_acquire(const Value& user);

  RegionStore ticket_;
  Callback on_acquire_ = [this](const Value& user) { on_acquire(user); };
};

}  // namespace vuvodez
