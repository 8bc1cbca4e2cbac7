// `vendors.nemor`, the vendor NEMOR of anonymous accounts: an account is a user id that the player or the
// game chooses, proven to the gateway by a token that the SDK signs from the id and a per-game secret. With
// no id known, the anonymous-account page lets the player pick or type one.
#pragma once

#include <optional>
#include <string>

#include "vuvodez/vendors/vendor.h"
#include "vuvodez/webview/page_calls.h"

namespace vuvodez {

class Nemor final : public AccountVendor {
 public:
  static constexpr int ERR_CODE_EMPTY_UID = 74002001;

  explicit Nemor(Sdk& sdk);

  void init(const VendorOptions& opt, const Callback& cb) override;
  // Logs in at once with the known id, unless there is none or the package turns that off: then the page
  // opens.
  void login(const Value& ext) override;
  // Forgets the id of the last page login; an id that the game set stays.
  void logout(const Value& manual) override;

  // For a game without the page. Nil forgets the id.
  void set_uid(const Value& uid);
  void set_secret(const Value& secret);

  // Page calls, answered with bridge responses; refused while the page that `login` opened is not open.
  Value h5_get_login_history(const Callback& callback);
  void h5_exec_login(const Value& params, const Callback& callback);
  void h5_delete_history(const Value& uid, const Callback& callback);

  void describe(Exports& exports) override;

 private:
  void run_login(const Callback& page_callback);
  std::string page_url() const;
  bool admits_page(const Callback& callback);

  std::optional<std::string> uid_;
  std::string secret_;
  std::string page_base_;
  bool auto_login_ = true;
  OwnPages pages_{sdk()};
};

}  // namespace vuvodez
