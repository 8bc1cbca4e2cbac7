/*
 * Overseas sign-in is delegated: `login` repeats the last sign-in or opens the account page, and
 * the sub-vendor's proxy notes its key in `logining_vendor_name_` before its adapter starts. The
 * auth and session topics read that key to save the history, and the session also tries to bind
 * Play Games; with the key empty they record nothing. Page addresses and branding start from the
 * settings and are overlaid by the current CDN entry, which is read again at `login` and when
 * `open_webview` runs. `init` must come first, since it subscribes the topics and keeps the
 * listener that `logout` answers.
 */
#include "vuvodez/vendors/official/official.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "vuvodez/account/history/official_history.h"
#include "vuvodez/account/overseas/overseas_login.h"
#include "vuvodez/account/user_center/user_center.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/purchase_progress.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/dialogs.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/lang/ui_strings.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/channel_manager.h"
#include "vuvodez/vendors/official/official_proxies.h"
#include "vuvodez/vendors/registry.h"
#include "vuvodez/vendors/vendor_keys.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_official#";
constexpr std::string_view kPlayGames = "PGA_LOGIN", kServiceTicket = "ST_LOGIN", kQrLogin = "QR_LOGIN";

struct Page {
  std::string_view key;
  std::string_view path;
};

// A key with an empty path still counts as found, so `path_of` returns "" for it and not the key.
constexpr std::array<Page, 9> kPages{{
    {"login", "m#/start"},
    {"quick_login", "m#/quick"},
    {"user_center", "m#/account"},
    {"real_name", "m#/realname"},
    {"login_intercept", "m#/intercept"},
    {"user_detail_completion", "m#/account/completion?from=sdk"},
    {"recharge_limit_err_tips", "m#/recharge_limit_tips"},
    {"recharge_limit_user_info", ""},
    {"recharge_limit_update_user_info", "apiClient/sdkAccount/editUserInfoByToken"},
}};

// The sign-ins that the account page offers, each behind a login proxy.
constexpr std::array<std::string_view, 17> kProxiedLogins{
    "FB",       "APPLE",         "APPLE_LOGIN", "GOOGLE",    "GOOGLE_PLAY", "ULTO",
    "SKYREL",   "TWITTER_LOGIN", "VUV_LOGIN",   "HW_LOGIN",  "LINE",        "QETA_LOGIN",
    "ST_LOGIN", "PGA_LOGIN",     "QR_LOGIN",    "DMM_LOGIN", "OFFICIAL"};
// Kept out of `kProxiedLogins` because this key gets a `PayProxy`, while the keys of that list get
// a `LoginProxy`.
constexpr std::string_view kPayVendor = "OFFICIALPAY";

bool is_proxied_login(std::string_view key) {
  return std::find(kProxiedLogins.begin(), kProxiedLogins.end(), key) != kProxiedLogins.end();
}

// A key without an entry comes back unchanged, so a caller may pass a path directly: "login" gives
// "m#/start", while "m#/other" stays "m#/other". In that case the view points into the caller's
// string and must not outlive it.
std::string_view path_of(std::string_view key) {
  for (const Page& page : kPages) {
    if (page.key == key) return page.path;
  }
  return key;
}

// The query goes before the fragment, where the page's own router does not see it.
std::string with_brand(const std::string& url, const Value& brand) {
  // For a url ending in "m#/start" and the default brand, the result ends in
  // "m?skyrelType=zindra&serverNode=hk#/start". A url that has a query already is continued with
  // "&".
  const std::string query = concat(url.find('?') == std::string::npos ? "?" : "&",
                                   "skyrelType=", brand["brand"], "&serverNode=", brand["node"]);
  const size_t fragment = url.find('#');
  return fragment == std::string::npos ? url + query : std::string(url).insert(fragment, query);
}

bool has_text_field(const Value& record, std::string_view field) { return record[field].has_text(); }

}  // namespace

// The registration statistic reads the key when the topic fires, not when the handler is made.
// Once `on_session` has taken the key, the vendor in the statistic is empty.
Official::Official(Sdk& sdk)
    : AccountVendor(sdk, "OFFICIAL", operations_of<Official>(), {Ability::kAccount}) {
  on_register_ = [this] {
    use<Stat>().stat_action("register_result", logining_vendor_name_, true,
                            map({{"trace_id", use<Gateway>().user_info()["uid"]}}));
  };
}

Official::~Official() = default;

// --- Account pages ---

void Official::refresh_page_config() {
  // The defaults are set just once, while there is no base. A later refresh that finds no CDN
  // entry therefore keeps what an earlier entry gave.
  if (page_.base.empty()) {
    page_.base = settings().account_pages_url;
    page_.brand = map({{"brand", "zindra"}, {"node", "hk"}});
  }
  const Value entry = use<CdnConfig>().get_current_cdn_config();
  if (entry.is_table()) {
    // The address and the brand are overlaid separately, so an entry that has one of them leaves
    // the other as it was.
    if (has_text_field(entry, "skyrel_center")) page_.base = entry["skyrel_center"].text();
    if (entry["ext"]["skyrel_info"].is_table()) page_.brand = entry["ext"]["skyrel_info"];
  }
  // The host is taken from the final base, after the overlay, because `open_webview` files the
  // injected data under it. A base that has no host gives "".
  page_.host = url::parse(page_.base).host.value_or("");
}

// Handles the event once. Later changes of the CDN entry are picked up by the refresh in `login`
// and in `open_webview`.
void Official::on_cdn_config() {
  use<Topics>().unsubscribe(topic::quarvel::GLOBAL_CDN_CONFIG_SUCC, on_cdn_config_);
  refresh_page_config();
}

// Works before `init` too, as a missing base is filled in on first use. It does not refresh a base
// that is set already, so callers that want the newest CDN entry refresh first.
std::string Official::get_api_url(std::string_view key) {
  if (page_.base.empty()) refresh_page_config();
  const std::array<Value, 2> parts{page_.base, path_of(key)};
  return url::uri_join(Args(parts.data(), parts.size()));
}

// Builds a new table on each call, which lets `open_webview` add tokens to it without touching
// another caller's data.
Value Official::page_startup_data() {
  Config& config = use<Config>();
  return map({{"area", config.get_config(config_key::DISTRICT)},
              {"language", to_lower(config.get_config(config_key::LANG).text())},
              {"publish_area", config.get_config(config_key::PUBLISH_AREA).or_else("")},
              {"pkg_info", use<PackageInfo>().get_pkg_info()}});
}

// The refresh has to come first, since both the host key of the injection and the address depend
// on it. Tokens are read at opening time, so a page gets those of the current session. Either
// callback may be left empty, as `open_user_center` does.
void Official::open_webview(std::string_view key, Callback on_message, Callback on_close) {
  refresh_page_config();
  const Value startup_data = page_startup_data();
  startup_data.set("mivo_token", use<Gateway>().user_info()["token"]);
  startup_data.set("uc_token", use<UserCenter>().user_info()["token"]);
  const Value injection = map({{page_.host, map({{"startupData", startup_data}, {"transparent", true}})}});
  use<WebView>().open(
      get_api_url(key), injection,
      map({{"compactMode", true}, {"use_fragment", true}, {"hide_close_btn", false}}),
      [on_message](const Value& message) { on_message(message["args"]); },
      [on_close](const Value& event) { on_close(event["args"]); });
}

void Official::open_user_center() { open_webview("user_center", {}, {}); }

void Official::open_userinfo_completion(const Callback& cb) {
  // Both callbacks share this flag. It starts as false, so closing the page without an update
  // message answers cb(false); after several update messages the last one counts. The answer comes
  // on closing, not on the message.
  const auto result = std::make_shared<Value>(false);
  open_webview(
      "user_detail_completion",
      [result](const Value& args) {
        if (args["type"] == "update_user_info") *result = args["result"].or_else(false);
      },
      [result, cb] { cb(*result); });
}

// --- Logging in ---

void Official::init(const VendorOptions& opt, const Callback& cb) {
  // Kept for `logout`, which answers through the `logout_listener` in it.
  opt_ = opt;
  use<OfficialHistory>().init();
  Topics& topics = use<Topics>();
  topics.subscribe(topic::quarvel::INITED, on_inited_);
  // Acquiring a session and updating the user share one handler. It takes the login key, so
  // whichever topic comes first does the recording and the other finds the key empty.
  topics.subscribe(topic::quarvel::ACQUIRE, on_session_);
  topics.subscribe(topic::quarvel::USER_INFO_UPDATE, on_session_);
  topics.subscribe(topic::quarvel::AUTH_SUCC, on_auth_succ_);
  topics.subscribe(topic::quarvel::LOGIN, on_login_);
  topics.subscribe(topic::analytics::REGISTER, on_register_);
  // A config that is there already is used at once; otherwise the refresh waits for the success
  // event. `cb(true)` does not wait for either.
  if (use<Gateway>().get_global_cdn_config().truthy()) {
    refresh_page_config();
  } else {
    topics.subscribe(topic::quarvel::GLOBAL_CDN_CONFIG_SUCC, on_cdn_config_);
  }
  cb(true);
}

void Official::login(const Value& /*ext*/) {
  use<Log>().tips(kTag, "If you get a login error");
  refresh_page_config();
  // Drops a key left by an earlier login. When this vendor runs behind its own login proxy, that
  // proxy has just set the umbrella's key, which must not be recorded as the last sign-in.
  logining_vendor_name_.clear();

  const std::string last_vendor = get_last_login();
  Vendor* adapter = last_vendor.empty() ? nullptr : use<VendorRegistry>().get(last_vendor);
  // A last sign-in without a registered adapter counts as able to log in again, so the attempt
  // goes ahead, and a failure there opens the account page.
  const bool can_auto_login = !adapter || adapter->can_auto_login();
  if (!last_vendor.empty() && can_auto_login) return log_in_again(last_vendor);
  // Reached with no last sign-in, or with one whose adapter refuses automatic login. The account
  // page opens just when this attempt logs nobody in.
  use<OverseasLogin>().try_auto_login(Callback([this](const Value& has_logged_in) {
    if (!has_logged_in.truthy()) open_login_page();
  }));
}

// Success needs both `succ` and a token; a reply that lacks either one opens the account page, so
// the player is not left without a way in.
void Official::log_in_again(const std::string& last_vendor) {
  const Callback completion = [this](const Value& response) {
    const Value token = response["body"]["token"];
    if (!response["succ"].truthy() || !token.truthy()) return open_login_page();
    use<OverseasLogin>().notify_login(true, token, {});
  };
  const Value account = use<OfficialHistory>().get_last_login_account();
  // The stored account is used just when it belongs to the same sign-in. With "LINE" as the last
  // vendor and an account whose `login_type` is "LINE", the account's `ptoken` goes to ST_LOGIN as
  // `st`; with an account of "FB", LINE itself is asked. A last sign-in by ST_LOGIN goes straight
  // to the call below.
  if (last_vendor != kServiceTicket && account["login_type"] == last_vendor) {
    // The extra fields go into a copy, which leaves the history's record as it was.
    const Value options = shallow_copy(account);
    options.set("st", account["ptoken"]);
    options.set("login_from", "local");
    return use<OverseasLogin>().login(kServiceTicket, options, completion);
  }
  use<OverseasLogin>().login(last_vendor, {}, completion);
}

// Any account in the history leads to the quick login page, an empty history to the full one. The
// target is passed twice as separate tables, so adding a field to one does not show in the other.
void Official::open_login_page() {
  const bool has_history = !use<OfficialHistory>().get_list().empty();
  const std::string url = with_brand(get_api_url(has_history ? "quick_login" : "login"), page_.brand);
  const Value target = map({{"url", url}, {"host", page_.host}});
  use<OverseasLogin>().open_login_webview(target, shallow_copy(target));
}

// Closes the page and tells the host; the sub-vendor's own logout is the work of its `LoginProxy`.
void Official::logout(const Value& /*manual*/) {
  use<WebView>().close();
  opt_.logout_listener(map());
}

// --- After a sign-in ---

void Official::on_signed_in(const Value& user) {
  // The key is read but not taken here. It stays for `on_session`, which records again with the
  // session's user and then binds Play Games.
  if (user["with"] == kUmbrellaKey && !logining_vendor_name_.empty())
    record_login(logining_vendor_name_, user);
}

void Official::on_session(const Value& user) {
  if (user["with"] != kUmbrellaKey || logining_vendor_name_.empty()) return;
  // Taking the key before the work makes this run once per login: a later user update finds it
  // empty and neither records nor binds again. The `with` tested above is set by
  // `LoginProxy::on_auth`.
  const std::string key = std::exchange(logining_vendor_name_, {});
  record_login(key, user);
  bind_play_games(user, key);
}

void Official::record_login(const std::string& key, const Value& user) {
  // A QR login leaves the marks and the history alone. After LINE and then QR_LOGIN, the next
  // automatic login still tries LINE.
  if (key == kQrLogin) return use<Log>().debug(kTag, "qr_login not save login history");
  last_official_login_.set(key);
  last_login_succ_.set(key);
  use<OfficialHistory>().update(user);
}

// Runs when the gateway reports that it is ready. Without the vendor, or without its auth code
// operation, the flag keeps its initial false.
void Official::ask_pga_auth_code() {
  Vendor* play_games = use<VendorRegistry>().has_vendor(kPlayGames);
  if (!play_games || !play_games->has(VendorOp::get_auth_code)) return;
  play_games->get_auth_code([this](bool succ) { can_pga_autologin_ = succ; }, {});
}

// A player who signed in otherwise gets the Play Games account of the device bound too.
void Official::bind_play_games(const Value& user, const std::string& key) {
  Vendor* play_games = use<VendorRegistry>().has_vendor(kPlayGames);
  if (key == kPlayGames || !play_games) return;
  // The auth code serves as a check that the device has a usable account; the bind itself goes
  // through `ChannelManager` and is not handed the code. A failed request or a missing code ends
  // quietly, while a user marked `isPga` gets the tip and no bind.
  play_games->get_auth_code(
      [this, user](bool succ, const Value& answer) {
        if (!succ) return use<Log>().debug(kTag, "pgs get auth_code failed");
        const Value native = map({{"use_native", true}});
        if (user["isPga"].truthy()) return void(use<Toast>().show(pga_tips(), native));
        if (!answer["auth_code"].has_text()) return;
        use<ChannelManager>().bind(kPlayGames, [this, native](bool bound, const Value& code) {
          if (bound) {
            const UiStrings& strings = use<UiStrings>();
            return void(use<Toast>().show(strings.getString("pgs_auto_bind", "Your account has bound to PGS"),
                                          native));
          }
          // The log falls back to the general bind code when none is given. The player sees the
          // tip, not the code.
          use<Log>().debug(kTag, "bind failed, err_code=", code.or_else(OFFICIAL_ERR_CODES::CODE_BIND_FAIL));
          use<Toast>().show(pga_tips(), native);
        });
      },
      {});
}

std::string Official::pga_tips() {
  const std::string domain = to_lower(use<Config>().get_config(config_key::SERVER_DOMAIN).text());
  std::string label;
  for (const Settings::PublisherLabel& publisher : settings().publisher_labels) {
    // Compares the end of the domain without regard to case, and the last match wins because the
    // loop goes on. An empty domain matches no publisher, which leaves just a space for the
    // placeholder.
    if (!domain.empty() && domain.ends_with(to_lower(publisher.server_domain))) label = publisher.label;
  }
  const std::array<Value, 1> place{label + " "};
  return format_text(use<UiStrings>().getString("login_tips", ""), Args(place.data(), place.size()));
}

// --- Products ---

void Official::load_products() {
  // The login topic can fire many times. A list that has arrived is kept, while a failure leaves
  // the flag false, so the next login asks again.
  if (has_products_) return;
  use<Gateway>().product_infos_base(kUmbrellaKey, [this](bool succ, const Value& result) {
    if (!succ) return use<Log>().warn(kTag, "official product list failed, status: ", result);
    // Two logins close together can both have a request under way. The first answer is stored and
    // published, and the second is dropped.
    if (has_products_) return;
    products_ = table_or_empty(result);
    has_products_ = true;
    use<Topics>().publish(topic::purchase::INITED, kUmbrellaKey, products_);
  });
}

// For OFFICIALPAY the address is the payment centre's base followed by "/cs/998236"; for another
// key it ends at "/cs/".
std::string Official::get_pay_notify_url(std::string_view key) {
  return concat(use<CdnConfig>().get_current_cdn_config()["payment_center"].text(), "/cs/",
                payment_channel_id(key));
}

// --- Stored marks ---

std::string Official::get_last_login() { return last_official_login_.get().text_or(""); }

// Clears this mark alone. The history stays, so `open_login_page` can still choose the quick login
// page.
void Official::reset_last_official_login() { last_official_login_.set(""); }

void Official::mark_ulto_official() { ulto_official_sign_.set(true); }

void Official::clear_ulto_official_sign() { ulto_official_sign_.remove(); }

// The plain store gives the mark back as text.
bool Official::has_marked_ulto_official() {
  const Value mark = ulto_official_sign_.get();
  return mark == true || mark == "true";
}

// --- Proxies ---

VendorList Official::get_umbrella_vendors(const Value& vendors) {
  VendorList served;
  for (const Value::Entry& entry : table_or_empty(vendors).entries()) {
    const std::string key = entry.key.text();
    const bool is_pay = key == kPayVendor;
    if (!is_pay && !is_proxied_login(key)) continue;
    // The umbrella can appear in its own list, and is then its own adapter behind a login proxy.
    // Keys that are neither a listed login nor the pay vendor were skipped above without a
    // warning.
    Vendor* adapter = key == kUmbrellaKey ? this : use<VendorRegistry>().get(key);
    if (!adapter) {
      use<Log>().warn(kTag, "no adapter for ", key, ", it gets no proxy");
      continue;
    }
    served.emplace_back(key, &proxy_for(key, *adapter, is_pay));
  }
  return served;
}

// Each key has one proxy for the life of this object, so the listeners a proxy holds survive a
// repeated request. When the key is known, the adapter passed in is not used.
Vendor& Official::proxy_for(const std::string& key, Vendor& adapter, bool is_pay) {
  for (const auto& [proxied_key, proxy] : proxies_) {
    if (proxied_key == key) return *proxy;
  }
  std::unique_ptr<Vendor> proxy;
  if (is_pay) {
    proxy = std::make_unique<PayProxy>(*this, key, adapter);
  } else {
    proxy = std::make_unique<LoginProxy>(*this, key, adapter);
  }
  // Callers keep raw pointers to the proxies. They stay valid when the vector grows, because the
  // vector moves the owning pointers and not the proxies.
  return *proxies_.emplace_back(key, std::move(proxy)).second;
}

void Official::describe(Exports& exports) {
  AccountVendor::describe(exports);
  exports.function("get_api_url", &Official::get_api_url);
  exports.function("open_webview", &Official::open_webview);
  exports.function("get_last_login", &Official::get_last_login);
  exports.function("reset_last_official_login", &Official::reset_last_official_login);
  exports.function("mark_ulto_official", &Official::mark_ulto_official);
  exports.function("clear_ulto_official_sign", &Official::clear_ulto_official_sign);
  exports.function("has_marked_ulto_official", &Official::has_marked_ulto_official);
  exports.function("can_pga_autologin", &Official::can_pga_autologin);
  exports.function("get_pay_notify_url", &Official::get_pay_notify_url);
  // Read through a function, so a reader gets the key of the moment and not the one at export
  // time.
  exports.variable("logining_vendor_name", [this] { return logining_vendor_name_; });
}

}  // namespace vuvodez
