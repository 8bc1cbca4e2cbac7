/*
 * Joins the carrier's native channel to the backend's free-data services and keeps their answers
 * by mask. `get_mobile_mask_number` fills `protocols_`, and `is_current_mask_free` fills `orders_`
 * and `eligibility_`; the lookups by mask read only these maps, so the matching request must have
 * succeeded first. An order is followed by `poll` and `wait` calling each other in turn, under a
 * mark that goes stale when another poll starts or the poll is stopped. Apart from the maps,
 * `number_info_` holds one ready record, fetched ahead by `init_with` and again whenever it is
 * taken.
 */
#include "vuvodez/vendors/carrier/kes_datapkg.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/vendors/home/qk_protocol.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "free_flow#v_kes_datapkg#";
// Masks key the caches: a table or a callback has no text to key them.
constexpr std::string_view kMaskName = "the mask";

// A name outside the three passes through unchanged: "CMCC" stays "CMCC", and "unknown" stays
// recognisable to `fetch_number_info`.
Value carrier_code(const Value& name) {
  if (name == "中国联通") return "CUCC";
  if (name == "中国移动") return "CMCC";
  if (name == "中国电信") return "CTCC";
  return name;
}

}  // namespace

KesDataPkg::KesDataPkg(Sdk& sdk) : Vendor(sdk, std::string(kChannel), operations_of<KesDataPkg>()) {}

void KesDataPkg::init(const VendorOptions& opt, const Callback& cb) { init_with(opt.record(), cb); }

void KesDataPkg::init_with(const Value& opt, const Callback& cb) {
  const Value given = table_or_empty(opt);
  const Value packaged = table_or_empty(use<Config>().get_vendor_config(kChannel));
  const Value settings = map();
  // Each key falls back on its own: options that hold only a `productId` still take the secret
  // from the packaged configuration.
  for (const std::string_view key :
       {KES_CONFIG_KEY::AUTH_SECRET, KES_CONFIG_KEY::PRODUCT_ID, KES_CONFIG_KEY::XGIP_APPID}) {
    settings.set(key, given[key].or_if_nil(packaged[key]));
  }
  // The registry and the free-data flow both come here; an entry without a secret must not stop the chain.
  if (!settings[KES_CONFIG_KEY::AUTH_SECRET].truthy()) {
    cb(true);
    return;
  }
  // `service_data` reads the product id from here, so requests made before this point carry a nil
  // one.
  settings_ = settings;
  // The channel gets its configuration before the mask is asked for below. The copy keeps
  // `settings_` apart from whatever is done to the table on the way.
  use<Zuvoze>().sync_call(kChannel, "SYNC_INIT_CONFIG", deep_copy(settings));
  // Only fills the cache, so no callback is given; `cb(true)` does not depend on how the fetch
  // ends.
  fetch_number_info({});
  cb(true);
}

// Looks only for the channel in the native side's list of SDKs; neither a secret nor an earlier
// `init` matters here.
bool KesDataPkg::is_support() { return use<Zuvoze>().get_sdk_infos().has(kChannel); }

Value KesDataPkg::get_current_carrier_name() {
  const Value name =
      use<Zuvoze>().sync_call(kChannel, "SYNC_GET_CURRENT_CARRIER_NAME", map())["carrier_name"];
  if (name.is_nil()) return {};
  // The names are turned into codes on iOS only; elsewhere the host's text is returned as it came.
  return on_ios() ? carrier_code(name) : name;
}

void KesDataPkg::get_mobile_mask_number(Callback cb) {
  use<Zuvoze>().answered_async_call(
      kChannel, "ASYNC_GET_PHONE_MASK", map(), {},
      [this, cb](bool succ, const Value& body_or_code, const Value& body) {
        if (!succ) {
          use<Log>().error(kTag, "get mask failed, code: ", body_or_code, ", msg: ", body["error_msg"]);
          cb(false, body_or_code, body);
          return;
        }
        const Value mask = body_or_code["mask_number"];
        // A success without a usable mask is reported as a failure with no code, because the
        // caches could not be keyed by it.
        if (mask.is_nil() || !has_id_text(mask)) {
          cb(false);
          return;
        }
        // Stored before the callback runs, so that the callback can already call `get_protocol`
        // with this mask, as `fetch_number_info` does. A repeated answer for the same mask
        // replaces the entry.
        protocols_[to_text(mask)] = map({{"protocol_name", body_or_code["protocol_name"]},
                                         {"protocol_url", body_or_code["protocol_url"]}});
        cb(true, mask);
      });
}

Value KesDataPkg::get_protocol(const Value& mask) const {
  const auto found = protocols_.find(id_text(mask, kMaskName));
  return found == protocols_.end() ? Value() : found->second;
}

void KesDataPkg::get_auth_token(Callback cb) {
  use<Zuvoze>().answered_async_call(kChannel, "ASYNC_GET_TOKEN", map(), {},
                                    [this, cb](bool succ, const Value& body_or_code, const Value& body) {
                                      if (!succ) {
                                        use<Log>().error(kTag, "get token failed, code: ", body_or_code);
                                        cb(false, body_or_code, body);
                                        return;
                                      }
                                      const Value token = body_or_code["auth_token"];
                                      // Only a nil token is turned into a failure here. An empty
                                      // text still goes out as a success, and `phone_login` checks
                                      // for it.
                                      if (token.is_nil()) {
                                        cb(false);
                                        return;
                                      }
                                      cb(true, token);
                                    });
}

// Adds the product id to the table it is given and returns that same table, so callers should pass
// a fresh one, as both do.
Value KesDataPkg::service_data(const Value& fields) const {
  fields.set("productId", settings_[KES_CONFIG_KEY::PRODUCT_ID]);
  return fields;
}

void KesDataPkg::is_current_mask_free(const Value& op, const Value& mask, Callback cb) {
  // Taken before the request, so that the answer is filed under the mask that was asked about.
  const std::string key = id_text(mask, kMaskName);
  const Value user = use<Gateway>().user_info();
  const Value data =
      service_data(map({{"accountId", user["uid"]}, {"phoneNumberMask", mask}, {"operator", op}}));
  use<QkProtocol>().post(QkProtocol::SERVICE::FREE_DATA_PKG_CHECK, data,
                         [this, key, cb](bool succ, const Value& data_or_code, const Value& message) {
                           if (!succ) {
                             cb(false, data_or_code, message);
                             return;
                           }
                           const Value reply = table_or_empty(data_or_code);
                           // A reply without `orderInfo` leaves the mask's earlier order in place,
                           // while the eligibility below is overwritten each time, even by nil,
                           // which `is_eligible` reads as false. Both are stored before the
                           // callback, which may therefore query them.
                           if (reply["orderInfo"].is_table()) orders_[key] = reply["orderInfo"];
                           eligibility_[key] = reply["eligible"];
                           cb(true, reply["status"]);
                         });
}

void KesDataPkg::request_free_data_pack(const Value& op, const Value& mask, const Value& verify_token,
                                        Callback cb) {
  const Value user = use<Gateway>().user_info();
  const Value data = service_data(map({{"verifyToken", verify_token},
                                       {"phoneNumberMask", mask},
                                       {"qkToken", user["ptoken"]},
                                       {"operator", op}}));
  use<QkProtocol>().post(QkProtocol::SERVICE::FREE_DATA_PKG_RECEIVE, data,
                         [cb](bool succ, const Value& data_or_code, const Value& message) {
                           if (!succ) {
                             cb(false, data_or_code, message);
                             return;
                           }
                           const Value reply = table_or_empty(data_or_code);
                           // Only a fresh order, status 0, counts as accepted; a reply with
                           // another status or none gives a failure without a code.
                           if (reply["status"] != ORDER_STATUE::INIT_ORDER) {
                             cb(false);
                             return;
                           }
                           // The id is only passed on and not kept in `orders_`; the caller hands
                           // it to `start_request_result_loop`.
                           cb(true, reply["orderId"]);
                         });
}

void KesDataPkg::get_request_result(const Value&, const Value& order_id, Callback cb) {
  use<QkProtocol>().post(QkProtocol::SERVICE::FREE_DATA_PKG_RESULT, map({{"orderId", order_id}}),
                         [cb](bool succ, const Value& data) {
                           if (!succ) {
                             // The code and message are dropped: `poll` treats a failed request
                             // like an unfinished order and asks again.
                             cb(false);
                             return;
                           }
                           cb(true, table_or_empty(data)["status"]);
                         });
}

void KesDataPkg::start_request_result_loop(const Value&, const Value& order_id, Callback cb) {
  // The order matters: advancing makes the marks of earlier polls stale, and the mark taken
  // afterwards is the current one. Taken the other way round, the new poll would be stale before
  // its first request.
  polls_.advance();
  // The start time is read once and handed from round to round, so the limit covers the whole poll
  // and not a single round.
  poll(polls_.mark(), order_id, use<ServerTime>().system_clock(), cb);
}

void KesDataPkg::poll(Generation::Mark poll, const Value& order_id, double started_ms, const Callback& cb) {
  if (!poll.is_current()) return;
  get_request_result({}, order_id, [this, poll, order_id, started_ms, cb](bool succ, const Value& status) {
    // Checked again because the poll can be stopped or replaced while the request is under way;
    // its late answer must then report nothing.
    if (!poll.is_current()) return;
    if (succ && status == ORDER_STATUE::SUCCESS_ORDER) {
      cb(true);
      return;
    }
    if (succ && status == ORDER_STATUE::FAIL_ORDER) {
      cb(false);
      return;
    }
    // Reached for INIT_ORDER, TRY_ORDER, an unknown status and a failed request alike, so a lost
    // connection does not end the poll; the time limit does.
    wait(poll, order_id, started_ms, cb);
  });
}

void KesDataPkg::wait(Generation::Mark poll, const Value& order_id, double started_ms, const Callback& cb) {
  if (!poll.is_current()) return;
  // The limit is tested only between rounds, and a request under way is not cut short. With a
  // 10-second interval, an answer at 1,199,000 ms still schedules a round, and the timeout is
  // reported after that one, at about 1,209,000 ms. Exactly 1,200,000 ms still goes on.
  if (use<ServerTime>().system_clock() - started_ms > kPollLimitMs) {
    cb(false, RECEIVE_FAIL_TYPE::TOME_OUT);
    return;
  }
  // `this->` is needed because the parameter `poll` hides the method of that name.
  use<Timer>().once(Seconds(interval_),
                    [this, poll, order_id, started_ms, cb] { this->poll(poll, order_id, started_ms, cb); });
}

// In seconds. A value that is not a number counts as 0, and 0, a negative value or 86400 and above
// leaves the interval as it was: 30 is taken, while "fast" changes nothing.
void KesDataPkg::set_loop_interval(const Value& interval) {
  const double seconds = interval.number_or(0);
  if (seconds > 0 && seconds < 86400) interval_ = seconds;
}

// False for a mask that was not checked yet, and for a stored value other than true.
bool KesDataPkg::is_eligible(const Value& mask) const {
  const auto found = eligibility_.find(id_text(mask, kMaskName));
  return found != eligibility_.end() && found->second.is_true();
}

Value KesDataPkg::get_ordering_order(const Value& mask) const {
  const auto found = orders_.find(id_text(mask, kMaskName));
  // The status is the one that `is_current_mask_free` last stored. Polling does not update it, so
  // an order whose poll has ended still counts as in progress here until the mask is checked
  // again.
  if (found == orders_.end() || found->second["status"] != ORDER_STATUE::INIT_ORDER) return {};
  return found->second;
}

// Needs the order that `is_current_mask_free` stored for this mask, because the receipt and the
// token come from it. The status of the order is not looked at.
void KesDataPkg::exchange_CDN_host(const Value& mask, const Value& hosts, Callback cb) {
  const std::string key = id_text(mask, kMaskName);
  const auto found = orders_.find(key);
  if (found == orders_.end()) {
    // The host's answer comes later, and so does this one.
    use<HostCalls>().answer_later(std::move(cb),
                                  {false, -1, concat("did not find the order for mask >> ", key)});
    return;
  }
  const Value order = found->second;
  const Value params = map({{"cdn_host", hosts},
                            {"receipt", order["receipt"]},
                            {"operator", KES_OPERATOR::CT},
                            {"xgip_token", order["xgipToken"]}});
  use<Zuvoze>().async_call(kChannel, "ASYNC_EXCHANGE_CDN_HOST", params, {},
                           [this, cb](bool succ, const Value& body_or_code, const Value& body) {
                             if (succ) {
                               cb(true, body_or_code);
                               return;
                             }
                             use<Log>().error(kTag, "exchange cdn host failed, code: ", body_or_code);
                             cb(false, body_or_code, body);
                           });
}

Value KesDataPkg::get_mobile_number_info_cache() {
  // An empty cache starts no fetch here; `get_mobile_number_info` starts one itself, with its
  // caller's callback.
  if (number_info_.is_nil()) return {};
  const Value taken = number_info_;
  // Cleared before the new fetch, which stores its own result; clearing afterwards could wipe a
  // record that had just arrived.
  number_info_ = Value();
  fetch_number_info({});
  return taken;
}

void KesDataPkg::get_mobile_number_info(Callback cb) {
  // A cached record is a successful one, since failures are not kept, and it is handed over before
  // this method returns. With an empty cache, the first call fetches a record and leaves it
  // cached; the second call gets that same record and sets off the refill for the third.
  if (const Value cached = get_mobile_number_info_cache(); !cached.is_nil()) {
    cb(cached);
    return;
  }
  fetch_number_info(std::move(cb));
}

void KesDataPkg::fetch_number_info(Callback cb) {
  const auto answer = [this, cb](const Value& record) {
    // A failed fetch also empties the cache, so an older record does not outlive it. The cache is
    // set before the callback runs.
    number_info_ = record["succ"].is_true() ? record : Value();
    cb(record);
  };
  // Codes -1 and -2 are set here, before the mask is asked for; a later failure carries the code
  // that came with the mask request, which may be nil.
  if (!is_support()) {
    answer(map({{"succ", false}, {"code", -1}, {"msg", "not support"}}));
    return;
  }
  const Value carrier = get_current_carrier_name();
  // Nil, an empty text and "unknown" all mean that there is no carrier, so the mask is not
  // requested.
  if (!carrier.has_text() || carrier.text().empty() || carrier == "unknown") {
    answer(map({{"succ", false}, {"code", -2}, {"msg", "get carrier fail"}}));
    return;
  }
  get_mobile_mask_number([this, answer, carrier](bool succ, const Value& mask_or_code, const Value& body) {
    if (!succ) {
      answer(map({{"succ", false},
                  {"code", mask_or_code},
                  {"msg", table_or_empty(body)["error_msg"].or_if_nil("")}}));
      return;
    }
    // `get_mobile_mask_number` stored the protocol under this mask just before it called back.
    // Missing parts become empty texts, so a successful record has the same fields each time.
    const Value protocol = table_or_empty(get_protocol(mask_or_code));
    answer(map({{"succ", true},
                {"number", mask_or_code.or_if_nil("")},
                {"carrier", carrier},
                {"protocol", map({{"name", protocol["protocol_name"].or_if_nil("")},
                                  {"url", protocol["protocol_url"].or_if_nil("")}})}}));
  });
}

void KesDataPkg::phone_login(const Value&, Callback cb) {
  // A PC has no carrier login: it says so at the next tick, as a phone's token would come.
  if (on_windows()) {
    return use<HostCalls>().answer_later(
        std::move(cb), {false, SKYREL_V2_ERROR_CODES::CODE_LOGIN_NOT_SUPPORT, "Not Support"});
  }
  get_auth_token([cb](bool succ, const Value& token_or_code, const Value& body) {
    // `get_auth_token` can report an empty text as a success, so the token itself is checked as
    // well.
    const bool has_token = succ && token_or_code.has_text() && !token_or_code.text().empty();
    if (has_token) {
      cb(true, token_or_code, "");
      return;
    }
    // A success without a token (answered without a code) counts as an empty token.
    if (succ || token_or_code.is_nil()) {
      cb(false, SKYREL_V2_ERROR_CODES::CODE_AUTH_FAIL, "Invalid Kes-Token");
      return;
    }
    // Only a failure that has a code gets here, and it goes on with the host's own message.
    cb(false, token_or_code, table_or_empty(body)["error_msg"]);
  });
}

void KesDataPkg::describe(Exports& exports) {
  Vendor::describe(exports);
  // The constants are copied by hand, so a value added to one of the header's namespaces is
  // exported only once it is listed here too.
  exports.constant("CONFIG_KEY", map({{"AUTH_SECRET", KES_CONFIG_KEY::AUTH_SECRET},
                                      {"PRODUCT_ID", KES_CONFIG_KEY::PRODUCT_ID},
                                      {"XGIP_APPID", KES_CONFIG_KEY::XGIP_APPID}}));
  // `get_mobile_mask_number` writes these two keys as literals, so both places have to change
  // together.
  exports.constant("PROTOCOL_KEY",
                   map({{"PROTOCOL_NAME", "protocol_name"}, {"PROTOCOL_URL", "protocol_url"}}));
  exports.constant("OPERATOR",
                   map({{"CT", KES_OPERATOR::CT}, {"CU", KES_OPERATOR::CU}, {"CM", KES_OPERATOR::CM}}));
  // For callers of `set_loop_interval`: the poll starts out with the foreground value and does not
  // switch to the other by itself.
  exports.constant("GET_RESULT_LOOP_INTERVAL",
                   map({{"INTERVAL_FOREGROUND", GET_RESULT_LOOP_INTERVAL::INTERVAL_FOREGROUND},
                        {"INTERVAL_BACKGROUND", GET_RESULT_LOOP_INTERVAL::INTERVAL_BACKGROUND}}));
  exports.constant("FREE_STATUE", map({{"NO_FREE", FREE_STATUE::NO_FREE},
                                       {"IN_FREE", FREE_STATUE::IN_FREE},
                                       {"ORDERING", FREE_STATUE::ORDERING}}));
  exports.constant("ORDER_STATUE", map({{"INIT_ORDER", ORDER_STATUE::INIT_ORDER},
                                        {"SUCCESS_ORDER", ORDER_STATUE::SUCCESS_ORDER},
                                        {"TRY_ORDER", ORDER_STATUE::TRY_ORDER},
                                        {"FAIL_ORDER", ORDER_STATUE::FAIL_ORDER}}));
  exports.constant("RECEIVE_ERROR_CODE",
                   map({{"CUR_PHONE_ALREADY_RECEIVE", RECEIVE_ERROR_CODE::CUR_PHONE_ALREADY_RECEIVE},
                        {"CUR_ACCOUNT_ALREADY_RECEIVE", RECEIVE_ERROR_CODE::CUR_ACCOUNT_ALREADY_RECEIVE},
                        {"INVALID_TOKEN", RECEIVE_ERROR_CODE::INVALID_TOKEN},
                        {"KESYUN_ERROR", RECEIVE_ERROR_CODE::KESYUN_ERROR},
                        {"MASK_TOKEN_NOT_MATCH", RECEIVE_ERROR_CODE::MASK_TOKEN_NOT_MATCH}}));
  exports.constant("RECEIVE_FAIL_TYPE", map({{"SERVER_RESULT", RECEIVE_FAIL_TYPE::SERVER_RESULT},
                                             {"TOME_OUT", RECEIVE_FAIL_TYPE::TOME_OUT}}));
  exports.constant("AUTH_VENDOR_NAME", AUTH_VENDOR_NAME);
  exports.function("is_support", &KesDataPkg::is_support);
  exports.function("get_current_carrier_name", &KesDataPkg::get_current_carrier_name);
  exports.function("get_mobile_mask_number", &KesDataPkg::get_mobile_mask_number);
  exports.function("get_protocol", &KesDataPkg::get_protocol);
  exports.function("get_auth_token", &KesDataPkg::get_auth_token);
  exports.function("is_current_mask_free", &KesDataPkg::is_current_mask_free);
  exports.function("request_free_data_pack", &KesDataPkg::request_free_data_pack);
  exports.function("get_request_result", &KesDataPkg::get_request_result);
  exports.function("start_request_result_loop", &KesDataPkg::start_request_result_loop);
  exports.function("stop_request_result_loop", &KesDataPkg::stop_request_result_loop);
  exports.function("set_loop_interval", &KesDataPkg::set_loop_interval);
  exports.function("is_eligible", &KesDataPkg::is_eligible);
  exports.function("get_ordering_order", &KesDataPkg::get_ordering_order);
  exports.function("exchange_CDN_host", &KesDataPkg::exchange_CDN_host);
  exports.function("get_mobile_number_info_cache", &KesDataPkg::get_mobile_number_info_cache);
  exports.function("get_mobile_number_info", &KesDataPkg::get_mobile_number_info);
  exports.function("login", &KesDataPkg::phone_login);
}

}  // namespace vuvodez
