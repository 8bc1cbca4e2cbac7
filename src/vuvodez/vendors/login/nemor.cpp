#include "vuvodez/vendors/login/nemor.h"

#include <utility>

#include "vuvodez/account/history/nemor_config.h"
#include "vuvodez/account/history/nemor_history.h"
#include "vuvodez/account/overseas/bridge_response.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/libs/md5.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/webview/web_config.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_nemor#";
constexpr std::string_view kPagePath = "m#/nemor";

}  // namespace

Nemor::Nemor(Sdk& sdk) : AccountVendor(sdk, "NEMOR", operations_of<Nemor>(), {Ability::kAccount}) {}

void Nemor::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  NemorConfig& config = use<NemorConfig>();
  NemorHistory& history = use<NemorHistory>();
  secret_ = opt["secret"].has_text() ? opt["secret"].text() : settings().nemor_secret;
  if (const Value last = history.get_last_login_info(); last["uid"].has_text()) uid_ = last["uid"].text();
  if (const Value secret = config.get_nemor_secret(); secret.has_text()) secret_ = secret.text();
  const Value base = config.get_nemor_h5_api_host();
  page_base_ = base.has_text() ? base.text() : settings().nemor_pages_url;
  auto_login_ = config.get_nemor_auto_login() != false;
  history.init();
  cb(true);
}

std::string Nemor::page_url() const {
  const std::array<Value, 2> parts{page_base_, kPagePath};
  return url::uri_join(Args(parts.data(), parts.size()));
}

void Nemor::login(const Value& /*ext*/) {
  if (uid_ && !uid_->empty() && auto_login_) return run_login({});
  const std::string url = page_url();
  const Value options = map({{"compactMode", true}, {"use_fragment", true}, {"hide_close_btn", true}});
  Callback on_close = pages_.opening(options, {});
  use<WebView>().open(url, transparent_injection({url::parse(url).host.value_or("")}, map()), options,
                      Callback(), std::move(on_close));
}

void Nemor::run_login(const Callback& page_callback) {
  const Value outsource = map({{"guest", false},
                               {"ptoken", use<Md5>().sumhexa(*uid_ + secret_)},
                               {"pid", *uid_},
                               {"platform", type_name()},
                               {"game", use<Config>().get_config(config_key::PRODUCT)}});
  opt_.auth_listener(true, outsource, map());
  if (!page_callback) return;
  use<NemorHistory>().update(map({{"uid", *uid_}}));
  bridge_response::succ_callback(page_callback);
}

void Nemor::logout(const Value& /*manual*/) {
  NemorHistory& history = use<NemorHistory>();
  if (history.get_last_login_info().truthy()) {
    history.delete_last_login_info();
    uid_.reset();
  }
  opt_.logout_listener(map());
}

void Nemor::set_uid(const Value& uid) {
  uid_ = uid.is_nil() ? std::nullopt : std::optional<std::string>(to_text(uid));
}

void Nemor::set_secret(const Value& secret) { secret_ = to_text(secret); }

// The page calls count only while the page is open: another page must neither learn the player's ids, nor
// sign the player in as an id of its choosing, nor erase an account whose id nothing else remembers.
bool Nemor::admits_page(const Callback& callback) {
  if (pages_.admit(callback)) return true;
  use<Log>().warn(kTag, "a page call while the anonymous-account page is not open; refused");
  return false;
}

Value Nemor::h5_get_login_history(const Callback& callback) {
  if (!admits_page(callback)) return list();
  const Value entries = use<NemorHistory>().get_list();
  bridge_response::succ_callback(callback, entries);
  return entries;
}

void Nemor::h5_exec_login(const Value& params, const Callback& callback) {
  if (!admits_page(callback)) return;
  if (!params["uid"].has_text()) {
    use<Log>().warn(kTag, "page login without a uid");
    return bridge_response::fail_callback(callback, ERR_CODE_EMPTY_UID, "uid is empty");
  }
  uid_ = params["uid"].text();
  run_login(callback);
}

void Nemor::h5_delete_history(const Value& uid, const Callback& callback) {
  if (!admits_page(callback)) return;
  use<NemorHistory>().remove(uid);
  bridge_response::succ_callback(callback);
}

void Nemor::describe(Exports& exports) {
  AccountVendor::describe(exports);
  exports.constant("ERR_CODE_EMPTY_UID", ERR_CODE_EMPTY_UID);
  exports.function("set_uid", &Nemor::set_uid);
  exports.function("set_secret", &Nemor::set_secret);
  exports.function("h5_get_login_history", &Nemor::h5_get_login_history);
  exports.function("h5_exec_login", &Nemor::h5_exec_login);
  exports.function("h5_delete_history", &Nemor::h5_delete_history);
}

}  // namespace vuvodez
