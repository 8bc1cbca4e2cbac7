// `vendors.helvix`, the vendor "HELVIX": the maker's help centre. For each request it asks the help-centre
// service for the page's address with a signed description of the player, and opens that page with the same
// description as start-up data.
#pragma once

#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class Helvix final : public Vendor {
 public:
  explicit Helvix(Sdk& sdk);

  // Never fails.
  void init(const VendorOptions& opt, const Callback& cb) override;
  // (params {orientation, enable_toolbar, toolbar_theme}, cb): cb(true) once the page opens, cb(false, code,
  // message) when its address is not given: an HTTP status as a number, the service's code as a text.
  void show_custom_service(const Value& params, const Callback& cb) override;

 private:
  // 1 not logged in, 2 account logged in, 3 role online.
  enum class LoginState { kNone = 1, kAccount = 2, kRole = 3 };

  std::string endpoint();
  // What the request and the page both tell of the player, with a fresh nonce.
  Value player_description();
  void open_page(const Value& page_url, const std::string& endpoint_url, const Value& params);

  LoginState state_ = LoginState::kNone;
  bool is_following_ = false;
  const Callback on_page_message_ = [this] { forget_page_topics("page message"); };
  const Callback on_page_close_ = [this] { forget_page_topics("page close"); };
  void forget_page_topics(std::string_view event);
};

}  // namespace vuvodez
