// The real-name rules, as the gateway and the publishing label's account gateway apply them.
//
// While `hold_back` is on, an acquire of an account that is not verified is refused with 427 and the popup;
// a verified account passes, its reply carrying its real-name information. An account with a record here
// has that information in every reply. The account gateway's "realname.info.report" tells the SDK what an
// account's state now is; it knows the account by the si that the gateway handed out as `guestId`.
#pragma once

#include <string>
#include <string_view>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class RealnameService final : public BackendService {
 public:
  static constexpr int kHeldBack = 427;
  static constexpr std::string_view kReport = "/realname.info.report";

  using BackendService::BackendService;
  void install() override;

  // From now on unverified accounts meet this popup {type, configUrl, pageClose}; nil lets them pass.
  void hold_back(Value popup) { popup_ = std::move(popup); }
  // What a verification page does at the backend. `adult` is 1 for an adult and 2 for a minor.
  void verify(const std::string& uid, int adult);
  // Whether replies ask for the minor's tips after the game is entered.
  bool shows_tips = false;
  // The si under which the account gateway knows the account.
  static std::string guest_id_of(std::string_view uid);

 private:
  Response filter_acquire(const Request& request, const Backend::Handler& next);
  Response report(const Request& request);

  Value popup_;
  Value infos_ = map();  // By uid: {realNameStatus, adult, ex}.
};

}  // namespace vuvodez::sandbox
