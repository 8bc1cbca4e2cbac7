#include "vuvodez/account/user_center/user_center.h"

#include <utility>

#include "vuvodez/account/overseas/overseas_login.h"
#include "vuvodez/account/user_center/protocol.h"
#include "vuvodez/account/user_center/service_calls.h"
#include "vuvodez/account/user_center/system_config.h"
#include "vuvodez/account/user_center/third_party_types.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/attribution/oversea_applog.h"

namespace vuvodez {
namespace {

using namespace USER_CENTER_ERROR_CODES;  // NOLINT: the client's own failures.

constexpr std::string_view kTag = "zq#usercenter";
constexpr std::string_view kDefaultRegion = "default-region";
// The accounts of this sign-in are moved to the account centre instead of being signed in.
constexpr std::string_view kMigratingType = "vuv_login";

UserCenterProtocol::Text text_if_any(const Value& value) {
  return value.is_text() ? UserCenterProtocol::Text(value.text()) : std::nullopt;
}

// Nothing, after the caller has been told, for a vendor that the account centre does not know.
std::optional<std::string_view> type_or_refuse(const Value& vendor_name, const Callback& cb) {
  const std::optional<std::string_view> type = third_party_type_of(vendor_name.text());
  if (!type) cb(false, CODE_INVALID_PARAMETER, "vendor name is empty");
  return type;
}

}  // namespace

void UserCenter::load() { first_launch_ = config_check_time_.get().is_nil(); }

void UserCenter::init(Callback cb) {
  init_si();
  use<Topics>().subscribe(config_changed_topic(config_key::REGION), region_handler_);

  const Value entry = apply_cdn_entry();
  if (entry.is_nil()) {
    cb(false, CODE_CONFIG_INVALID, "not find current cdn config");
  } else if (!entry["account_center"].has_text()) {
    cb(false, CODE_GET_URL_BASE_FAILED, "get usercenter url failed");
  } else {
    request_system_config([this, cb](Args result) {
      if (result[0].truthy()) {
        use<Topics>().publish(topic::user_center::USER_CENTER_INIT_SUCCESS,
                              map({{"first_launch", first_launch_}}));
      }
      cb.apply(result);
    });
  }
}

void UserCenter::request_system_config(Callback cb) {
  use<UserCenterApi>().usercenter_system_config_check(config_check_time_.get(), [this, cb](Args result) {
    if (!result[0].truthy()) {
      cb.apply(result);
    } else if (!result[1].is_table()) {
      cb(false, CODE_SYSTEM_CONFIG_DATA_EMPTY, "system config response data is empty");
    } else {
      apply_system_config(result[1]);
      cb(true);
    }
  });
}

void UserCenter::init_si() { use<UserCenterProtocol>().set_si(get_si()); }

std::string UserCenter::get_si() { return to_text(si_.get().or_else("")); }

void UserCenter::login(const Value& vendor_name, const Value& third_party_token, const Value& ulto_token,
                       const Value& is_create, const Value& challenge_info, const Value& ext, Callback cb) {
  const std::optional<std::string_view> type = type_or_refuse(vendor_name, cb);
  if (!type) return;

  const bool migrates = type == kMigratingType;
  const Value migrate_token = migrates ? map({{"type", "vuv"}, {"token", third_party_token}})
                                       : ext["pass_ext"]["migrate_token"].or_else("");
  const Value risk =
      challenge_info.truthy() ? map({{"type", "auth"}, {"challengeData", challenge_info}}) : Value();

  const auto on_reply = [this, migrate_token, cb](bool ok, const Value& data_or_code, const Value& msg,
                                                  const Value& data) {
    if (!ok) {
      cb(false, data_or_code, msg, data_or_code == ERR_ACCOUNT_NEED_MIGRATED ? migrate_token : data);
      return;
    }
    const Value user = keep_user(data_or_code);
    set_limit_data_usage(user["limitDataUsage"].is_true());
    check_real_name(user, cb);
  };
  use<UserCenterApi>().usercenter_login(migrates ? "" : *type, migrates ? Value("") : third_party_token,
                                        ulto_token, migrate_token, is_create, risk,
                                        within_scope("login", SessionScope::Bound::kSignIn, cb, on_reply));
}

void UserCenter::bind(const Value& ulto_token, const Value& vendor_name, const Value& third_party_token,
                      Callback cb) {
  const std::optional<std::string_view> type = type_or_refuse(vendor_name, cb);
  if (!type) return;

  const auto on_reply = [this, cb](Args result) {
    if (result[0].truthy()) return check_real_name(keep_user(result[1]), cb);
    cb.apply(result);
  };
  use<UserCenterApi>().usercenter_bind(current_user()["token"].or_else(""), ulto_token, *type,
                                       third_party_token,
                                       within_scope("bind", SessionScope::Bound::kAccount, cb, on_reply));
}

// A sign-in is its attempt's work and a bind its account's: a reply after that scope's end keeps no user, and
// the caller hears (false, 7000002, "<operation> cut off by logout") instead.
Callback UserCenter::within_scope(std::string_view operation, SessionScope::Bound bound, const Callback& cb,
                                  Callback on_reply) {
  SessionScope& scope = use<SessionScope>();
  const Value cut_off = SessionScope::cut_off_body(operation);
  return scope.holding(scope.mark(), cb, {false, cut_off["code"], cut_off["message"]}, bound,
                       std::move(on_reply));
}

void UserCenter::get_bind_info(Callback cb) {
  const Value token = current_user()["token"];
  if (!token.has_text()) {
    cb(false, CODE_TOKEN_INVALID, "token is nil");
    return;
  }
  use<UserCenterApi>().usercenter_bind_list(token, [this, cb](Args result) {
    result[0].truthy() ? cb(true, by_vendor(result[1]["bindList"])) : cb.apply(result);
  });
}

Value UserCenter::user_info() const { return deep_copy(table_or_empty(current_user())); }

void UserCenter::set_limit_data_usage(const Value& enable) {
  use<OverseaApplog>().set_limit_data_usage(enable);
}

// Gives the entry whose addresses now count; nil, with nothing changed, when there is none.
Value UserCenter::apply_cdn_entry() {
  using Type = UserCenterProtocol::SERVICE_TYPE;
  Value entry = use<CdnConfig>().get_current_cdn_config();
  if (!entry.is_table()) return {};
  use<UserCenterProtocol>().set_url_base_with_type(Type::ACCOUNT_CENTER,
                                                   text_if_any(entry["account_center"]));
  use<UserCenterProtocol>().set_url_base_with_type(Type::EDGE_CENTER, text_if_any(entry["edge_center"]));
  return entry;
}

void UserCenter::on_region_changed(const Value& region) {
  use<Log>().debug(kTag, "region changed: ", region);
  if (apply_cdn_entry().is_nil()) use<Log>().warn(kTag, "no cdn config for region ", region);
}

// The server sends an empty configuration while it has not changed since the last check.
void UserCenter::apply_system_config(const Value& data) {
  if (!data["clientConfig"].empty()) system_config_.set(data["clientConfig"]);
  use<SystemConfig>().init(system_config_.get());
  use<Log>().debug(kTag, "system config: ", system_config_.get());

  if (data["configCheckTime"].truthy()) config_check_time_.set(data["configCheckTime"]);
  if (data["si"].has_text()) {
    si_.set(data["si"]);
    init_si();
  }
}

std::string UserCenter::region() const {
  return to_text(use<Config>().get_config(config_key::REGION).or_else(kDefaultRegion));
}

Value UserCenter::current_user() const {
  const auto found = users_.find(region());
  return found == users_.end() ? Value() : found->second;
}

Value UserCenter::keep_user(const Value& data) { return users_[region()] = table_or_empty(data); }

void UserCenter::check_real_name(const Value& user, Callback cb) {
  use<OverseasLogin>().handle_realname(user, [user, cb](bool passed) {
    passed ? cb(true, user) : cb(false, OFFICIAL_ERR_CODES::CODE_USER_INFO_VERIFY_FAIL, "用户信息校验失败");
  });
}

Value UserCenter::by_vendor(const Value& bind_list) const {
  Value entries = map();
  for (const Value& entry : bind_list.items()) {
    const std::optional<std::string_view> vendor = vendor_name_of(entry["thirdPartyType"].text());
    if (!vendor) {
      use<Log>().warn(kTag, "bind entry skipped, thirdPartyType: ", entry["thirdPartyType"]);
      continue;
    }
    entry.set("vendorName", *vendor);
    entries.set(*vendor, entry);
  }
  return entries;
}

void UserCenter::describe(Exports& exports) {
  exports.function("init", &UserCenter::init);
  exports.function("request_system_config", &UserCenter::request_system_config);
  exports.function("init_si", &UserCenter::init_si);
  exports.function("get_si", &UserCenter::get_si);
  exports.function("login", &UserCenter::login);
  exports.function("bind", &UserCenter::bind);
  exports.function("get_bind_info", &UserCenter::get_bind_info);
  exports.function("logout", &UserCenter::logout);
  exports.function("user_info", &UserCenter::user_info);
  exports.function("async_user_info", &UserCenter::async_user_info);
  exports.function("set_limit_data_usage", &UserCenter::set_limit_data_usage);

  exports.constant("USER_CENTER_ERROR_CODES",
                   map({VUVODEZ_NAMED(ERR_ULTO_ROLE_BIND_CONFLICT), VUVODEZ_NAMED(ERR_TOKEN_INVALID),
                        VUVODEZ_NAMED(ERR_TOKEN_EXPIRED), VUVODEZ_NAMED(ERR_THIRD_PART_TOKEN_FAILED),
                        VUVODEZ_NAMED(ERR_ACCOUNT_NEED_MIGRATED), VUVODEZ_NAMED(ERR_SERVER_THIRD_PART),
                        VUVODEZ_NAMED(ERR_NEED_CHALLENGE), VUVODEZ_NAMED(ERR_CHALLENGE_FAIL)}));
  describe_third_party_types(exports);
}

}  // namespace vuvodez
