#include "vuvodez/gateway/uuid_login.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "vuvodez/account/realname/realname_info.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/platform/device_features.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kLoginType = "LOGIN";
constexpr std::string_view kScanResultAction = "mv_qrcode_scan_result";
constexpr int kGranted = 1;
constexpr int kDefaultScanError = 1;
constexpr int kNotALoginCode = -999;
constexpr Seconds kPollInterval = 3s;
constexpr std::string_view kOperation = "qrcode login";

Values report_failure(const GatewayReply& reply, const Callback& cb) {
  return cb(false, reply.status, reply.answered ? reply.body["message"] : "");
}

}  // namespace

UuidLogin::UuidLogin(Sdk& sdk)
    : Module(sdk),
      cancel_query_qrcode_login(this, &UuidLogin::cancel),
      qrcode_scan(this, &UuidLogin::scan),
      grant_login_uuid(this, &UuidLogin::grant) {}

void UuidLogin::get_login_qrcode(Callback cb) {
  const Value request = new_uuid_request(sdk());
  use<GatewayRequests>().post("gen_uuid", request, [this, cb = std::move(cb)](const GatewayReply& reply) {
    const GatewayReply verdict = reply.requiring(reply.body["uuid"].truthy());
    if (verdict.has_code_zero()) {
      uuid_ = reply.body["uuid"];
      cb(true, json::encode(map({{"uuid", uuid_}, {"type", kLoginType}})));
    } else {
      cb(false, verdict.status, verdict.answered ? verdict.message() : "");
    }
  });
}

struct UuidLogin::Poll {
  int64_t held;
  Callback cb;
};

void UuidLogin::query_qrcode_login_status(Callback cb) {
  if (uuid_.is_nil()) return;
  SessionScope& scope = use<SessionScope>();
  const Value cut_off = SessionScope::cut_off_body(kOperation);
  const int64_t held = scope.hold(scope.mark(), cb, {false, cut_off["code"], cut_off["message"]},
                                  SessionScope::Bound::kSignIn);
  polls_.push_back(held);
  poll({held, std::move(cb)});
}

void UuidLogin::poll(const Poll& chain) {
  if (ends(chain)) return;
  const Value request = map({{"uuid", uuid_}, {"return_all", true}});
  use<GatewayRequests>().post("validate_uuid", request, [this, chain](const GatewayReply& reply) {
    if (!use<SessionScope>().holds(chain.held)) return;
    const bool is_granted = reply.body["status"] == kGranted;
    const GatewayReply verdict = reply.requiring(!is_granted || reply.body["login_data"]["token"].has_text());
    if (verdict.has_code_zero() && !is_granted) {
      use<Timer>().once(kPollInterval, [this, chain] { poll(chain); });
      return;
    }
    end(chain);
    if (verdict.has_code_zero()) return take_over_session(reply.body, chain.cb);
    report_failure(verdict, chain.cb);
  });
}

// A poll that was cancelled, or cut off, or whose uuid is gone ends without a word of its own.
bool UuidLogin::ends(const Poll& chain) {
  if (!use<SessionScope>().holds(chain.held)) return true;
  if (!uuid_.is_nil()) return false;
  end(chain);
  return true;
}

void UuidLogin::end(const Poll& chain) {
  use<SessionScope>().release(chain.held);
  std::erase(polls_, chain.held);
}

void UuidLogin::cancel() {
  forget_uuid();
  for (const int64_t held : std::exchange(polls_, {})) use<SessionScope>().release(held);
}

void UuidLogin::take_over_session(const Value& reply, const Callback& cb) {
  forget_uuid();
  use<SessionScope>().enter_account(reply["login_data"]["uid"]);
  use<Session>().USER_INFO.set(scanned_session(use<GatewayRequests>().product(), reply));
  cb(true, reply["login_data"]["token"], reply["login_data"]);
  use<Topics>().publish(topic::quarvel::SCAN_LOGIN, use<Session>().USER_INFO.get());
}

void UuidLogin::scan(Callback cb) {
  if (!use<RealnameInfo>().admits_scan(cb)) return;
  use<QualityLog>().commit_action_main("mv_qrcode_scan");
  if (on_windows()) return on_scan_failed({}, {}, cb);
  use<DeviceFeatures>().qrcode_scan([this, cb](bool ok, const Value& content_or_code, const Value& message) {
    ok ? on_scanned(content_or_code, cb) : on_scan_failed(content_or_code, message, cb);
  });
}

void UuidLogin::on_scanned(const Value& content, const Callback& cb) {
  use<QualityLog>().commit_action_main(kScanResultAction, {}, true);
  const Value code = json::decode(content.text());
  if (!code["uuid"].truthy() || !code["type"].truthy()) {
    cb(false, kNotALoginCode, "");
    return;
  }
  validate_qrcode_uuid(
      code["uuid"], {}, [code, cb](bool ok, const Value& reply_or_code, const Value& message) {
        ok ? cb(true, code["uuid"], code["type"], reply_or_code) : cb(false, reply_or_code, message);
      });
}

void UuidLogin::on_scan_failed(const Value& code, const Value& message, const Callback& cb) {
  const int64_t host_code = std::max(to_number(code).integer_or(kDefaultScanError), -INT64_MAX);
  use<QualityLog>().commit_action_main(kScanResultAction, {}, false,
                                       map({{"code", host_code}, {"msg", message.or_else("")}}));
  cb(false, -host_code, message.or_else(""));
}

void UuidLogin::validate_qrcode_uuid(const Value& uuid, const Value& extra_params, Callback cb) {
  const Value request = uuid_query(uuid, extra_params);
  use<GatewayRequests>().post("validate_uuid", request, [cb = std::move(cb)](const GatewayReply& reply) {
    reply.has_code_zero() ? cb(true, reply.body) : report_failure(reply, cb);
  });
}

void UuidLogin::grant(const Value& uuid, Callback cb) {
  const Value request = uuid_grant(sdk(), uuid);
  use<GatewayRequests>().post("grant_uuid_access", request, [cb = std::move(cb)](const GatewayReply& reply) {
    reply.has_code_zero() ? cb(true) : report_failure(reply, cb);
  });
}

Value new_uuid_request(Sdk& sdk) {
  return map({{"game_code", sdk.use<GatewayRequests>().product()}, {"scan_type", kLoginType}});
}

Value uuid_query(const Value& uuid, const Value& extra) {
  Value request = map({{"uuid", uuid}});
  request.update(extra);
  return request;
}

Value uuid_grant(Sdk& sdk, const Value& uuid) {
  const UserRecord& user = sdk.use<Session>().USER_INFO;
  return map({{"uuid", uuid},
              {"grant_type", kLoginType},
              {"token", user.get("token")},
              {"game", sdk.use<GatewayRequests>().product()},
              {"ext", map({{"ptoken", user.get("ptoken", "")}})}});
}

Value scanned_session(const Value& product, const Value& reply) {
  const Value login = reply["login_data"];
  const Value pinfo = table_or_empty(login["pinfo"]);
  const Value record = map({{"game", product},
                            {"region", product},
                            {"token", login["token"]},
                            {"uid", login["uid"]},
                            {"pinfo", pinfo},
                            {"ptoken", reply["ext"]["ptoken"].or_else("")}});
  for (const std::string_view field : {"pid", "with", "with_account", "platform"})
    record.set(field, pinfo[field]);
  return record;
}

void UuidLogin::describe(Exports& exports) {
  exports.function("get_login_qrcode", &UuidLogin::get_login_qrcode);
  exports.function("query_qrcode_login_status", &UuidLogin::query_qrcode_login_status);
  exports.function("cancel_query_qrcode_login", cancel_query_qrcode_login);
  exports.function("qrcode_scan", qrcode_scan);
  exports.function("validate_qrcode_uuid", &UuidLogin::validate_qrcode_uuid);
  exports.function("grant_login_uuid", grant_login_uuid);
}

}  // namespace vuvodez
