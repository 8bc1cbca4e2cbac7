// One caller's wait for a compliance page: turns the page's messages and its close into results (see
// popup_handler.h) and statistics.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "vuvodez/core/sdk.h"

namespace vuvodez {

inline constexpr std::string_view kPopupTag = "realname#popup_handler";

class Popup : public std::enable_shared_from_this<Popup> {
 public:
  // `type` is a POPUP_TYPE.
  Popup(Sdk& sdk, int64_t type, bool can_close, Callback cb);

  void on_opened() const;
  void on_message(const Value& message);
  void on_closed() const;

 private:
  void on_realname_status(std::string_view status, const Value& params);
  void on_verified(const Value& params);
  void realname_status_report();
  void confirm(const Value& realname_info) const;
  void authorise_with_payment_app(const Value& auth_info, const Value& cbid);
  void settle(const Value& result);
  void end_unverified(const Value& code) const;

  bool is_overseas() const;
  void count(std::string_view bizid, std::string_view biztype, std::string_view bizresult) const;
  void count_verification(bool has_passed) const;
  void count_close() const;
  void log_message(std::string_view action, const Value& message_type, const Value& code = {}) const;

  Sdk& sdk_;
  int64_t type_;
  bool can_close_;
  Callback cb_;
  bool is_handled_ = false;  // A message has settled it, so its close and later messages tell nothing.
};

}  // namespace vuvodez
