// `realname.realname_info`: what the gateway last said about the player's real name and age. All of it
// belongs to one account, and is forgotten at a logout or when another account appears.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

namespace REALNAME_STATUS {
inline constexpr int UNKNOWN = 0, SUCCESS = 1, FAILED = 2;
}
namespace REALNAME_AGE_STATUS {
inline constexpr int UNKNOWN = 0, ADULT = 1, CHILD = 2;
}
// How a real-name page ended.
namespace REALNAME_RESULT {
inline constexpr int STATUS_COMPLETE_WITH_REALNAME_SUCC = 1;
inline constexpr int STATUS_COMPLETE_WITH_REALNAME_FAILED = 2;  // Not verified, but the flow may go on.
inline constexpr int STATUS_UNCOMPLETE = 3;
inline constexpr int STATUS_COMPLETE_BIND_PHONE = 4;  // The account changes.
}  // namespace REALNAME_RESULT

inline constexpr int ERR_CODE_QRCODE_NEED_REALNAME_ADULT = -2007;

class RealnameInfo final : public Module {
 public:
  using Module::Module;
  void load() override;

  // Takes the body of every acquire reply, whatever its status.
  void handle_body_realname_info(const Value& body);
  // Keeps the record {realNameStatus, adult, ex, ...} itself, and starts the check for a minor afresh.
  void set_realname_info(const Value& info);
  void update_realname_status(const Value& status) { info_.set("realNameStatus", status); }

  // Whether the last reply carried real-name information, so that the rules are in force.
  bool is_realname_open() const { return is_open_; }
  Value get_realname_status() const { return info_["realNameStatus"]; }
  Value get_adult_status() const { return info_["adult"]; }
  // Further query items for the real-name pages; empty when there are none.
  Value get_realname_ex() const { return table_or_empty(ex_); }

  // The gate before a QR scan: why this account may not scan, or nothing when it may. The code of a refusal
  // is ERR_CODE_QRCODE_NEED_REALNAME_ADULT. The quality log hears of either outcome.
  std::optional<std::string_view> check_realname();
  // The same, for an operation: a refusal is its answer, cb(false, code, message).
  bool admits_scan(const Callback& cb);

  // Current until the player logs out or another account appears.
  Generation::Mark account() const { return accounts_.mark(); }

  void describe(Exports& exports) override;

 private:
  void follow_account(const Value& uid);
  void forget_account();
  static Value unknown_info();

  std::string uid_;
  Generation accounts_;
  bool is_open_ = false;
  bool shows_tips_ = false;
  Value info_ = unknown_info();
  Value ex_;
};

// {UNKNOWN, ADULT, CHILD}, as the bridges see it.
Value age_status_table();

}  // namespace vuvodez
