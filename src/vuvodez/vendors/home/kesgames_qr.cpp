#include "vuvodez/vendors/home/kesgames_qr.h"

#include <algorithm>
#include <utility>

#include "vuvodez/account/user_center/envelope.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/platform/qr_code.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/home/kesgames_state.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_kesgames#qrcode";
constexpr std::string_view kQuery = "?ver=1.0&df=json";
constexpr std::string_view kLoginGet = "/pc/qrcode.login.get";
constexpr std::string_view kLoginPoll = "/pc/qrcode.login.poll";
constexpr std::string_view kTokenExchange = "/pc/qrcode.token.exchange";
constexpr std::string_view kPayGet = "/pc/qrcode.pay.get";
constexpr std::string_view kPayPoll = "/pc/qrcode.pay.poll";
constexpr std::string_view kBitmapFile = "qrcode_pay.bmp";
constexpr std::string_view kChannel = "KESGAMES";
constexpr int kHttpOk = 200;
constexpr Seconds kPollInterval = 1s;
constexpr Seconds kExchangeRetry = 5s;
constexpr Seconds kDelayWhenDue = 1s;
constexpr double kRefreshAhead = 3600;

using CONST = KesgamesQr::QRCODE_CONST;

Value error_record(const Value& code, const Value& msg, std::string_view type) {
  return map({{"error_code", code}, {"error_msg", msg}, {"error_type", type}});
}

bool is_network(const Value& error) { return error["error_type"] == "network"; }
bool is_code(const Value& error, int code) { return error["error_code"] == code; }

std::string without_dashes(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
  return text;
}

}  // namespace

void KesgamesQr::load() {
  use<Topics>().subscribe(topic::quarvel::LOGOUT, on_logout_);
  // A login code is a sign-in attempt: a logout or an account switch ends its poll. A payment code's poll
  // goes on, as the payment may already be in the platform's hands.
  use<SessionScope>().on_end(SessionScope::Bound::kSignIn, [this] { login_polls_.advance(); });
}

void KesgamesQr::post(std::string_view path, const Value& data, Success on_success, Failure on_failure) {
  const Value client = map({{"os", "windows"},
                            {"gameId", use<Config>().get_config(config_key::PACKAGE_META)["game_id"]},
                            {"ex", map({{"fr", "windows"}, {"mac", use<Sysinfo>().mac()}})}});
  const Value body = map({{"id", without_dashes(sdk().uuid())}, {"client", client}, {"data", data}});
  const std::string url = concat(settings().pc_qr_url, path, kQuery);
  use<HttpClient>().post(
      url, map(), CT_JSON, body,
      [on_success = std::move(on_success), on_failure = std::move(on_failure)](const Value& response) {
        const Value status = response["status"];
        if (status != kHttpOk) {
          on_failure(error_record(status.or_else(0), response["body"], "network"));
          return;
        }
        const std::optional<envelope::Reply> reply = envelope::read_reply(response["body"]);
        if (!reply) {
          on_failure(error_record(GLOBAL_QUARVEL_ERROR_CODE::GLOBAL_QUARVEL_JSON_DECODE_ERROR,
                                  "body not a valid json", "biz"));
        } else if (reply->code != KesgamesQr::RSP_CODE_SUCC) {
          on_failure(error_record(reply->code, reply->msg, "biz"));
        } else {
          on_success(reply->data);
        }
      });
}

void KesgamesQr::tell_listener(std::string_view state, const Value& info, std::string_view type) {
  const Callback listener = use<KesgamesState>().opt["qrcode_listener"].callback();
  if (!listener) return use<Log>().warn(kTag, "no qrcode_listener for ", state, " of ", type);
  listener(state, info, type);
}

// --- Login ---

void KesgamesQr::start_login() {
  get_login_qrcode([this](bool ok, const Value& info) {
    if (!ok) return tell_listener(CONST::STATE_GENFAIL, info, CONST::TYPE_LOGIN);
    tell_listener(CONST::STATE_GENSUCC, info, CONST::TYPE_LOGIN);
    poll_qrcode_login_status();
  });
}

void KesgamesQr::get_login_qrcode(Callback cb) {
  post(
      kLoginGet, map(),
      [this, cb](const Value& data) {
        qrcode_login_uuid = data["pcLoginUuid"];
        cb(true, map({{"qrcode_txt", data["qrcodeScheme"]}, {"qrcode_timeout", data["timeout"]}}));
      },
      [this, cb](const Value& error) {
        use<Log>().warn(kTag, "get login qrcode failed: ", error["error_code"], ", ", error["error_msg"]);
        cb(false, error);
      });
}

void KesgamesQr::poll_qrcode_login_status() {
  login_polls_.advance();
  poll(CONST::TYPE_LOGIN, login_polls_.mark());
}

void KesgamesQr::poll(std::string_view type, const Generation::Mark& chain) {
  const bool is_login = type == CONST::TYPE_LOGIN;
  const Value data =
      is_login ? map({{"pcLoginUuid", qrcode_login_uuid}}) : map({{"pcPayUuid", qrcode_pay_uuid}});
  post(
      is_login ? kLoginPoll : kPayPoll, data,
      [this, chain, type, is_login](const Value& reply) {
        if (!chain.is_current()) return;
        tell_listener(CONST::STATE_SCANED, reply, type);
        if (is_login) on_login_scanned(reply);
      },
      [this, chain, type](const Value& error) {
        if (!chain.is_current()) return;
        if (is_network(error) || is_code(error, RSP_CODE_UNSCAN)) {
          use<Timer>().once(kPollInterval, [this, chain, type] {
            if (chain.is_current()) poll(type, chain);
          });
        } else if (is_code(error, RSP_CODE_TIMEOUT)) {
          tell_listener(CONST::STATE_TIMEOUT, error, type);
        } else {
          on_refused(type, error);
        }
      });
}

void KesgamesQr::on_login_scanned(const Value& data) {
  KesgamesState& state = use<KesgamesState>();
  state.auth_info = map({{"platform", kChannel},
                         {"ptoken", data["token"]},
                         {"guest", false},
                         {"with", kChannel},
                         {"ext", map({{"platform", data["platform"]}})}});
  refreshes_.advance();
  refresh_after(data["timeout"]);
  state.opt.auth_listener(true, state.auth_info, map());
}

// A login code ends in the auth listener, a payment code in the pay listener.
void KesgamesQr::on_refused(std::string_view type, const Value& error) {
  const KesgamesState& state = use<KesgamesState>();
  if (type == CONST::TYPE_PAY) return state.opt.pay_listener(false, state.pay_params["cpOrderId"], error);
  state.opt.auth_listener(
      false,
      map({{"code", error["error_code"]}, {"msg", error["error_msg"]}, {"type", error["error_type"]}}));
}

// --- Token exchange ---

void KesgamesQr::refresh_after(const Value& timeout) {
  // A lifetime that does not read as a number counts as none left.
  const Seconds delay = bounded_delay(read_finite(timeout).value_or(0) - kRefreshAhead, kDelayWhenDue);
  use<Timer>().once(delay, [this, chain = refreshes_.mark()] {
    if (chain.is_current()) exchange_token(chain);
  });
}

void KesgamesQr::refresh_token() {
  refreshes_.advance();
  exchange_token(refreshes_.mark());
}

void KesgamesQr::exchange_token(const Generation::Mark& chain) {
  post(
      kTokenExchange, map({{"token", use<KesgamesState>().auth_info["ptoken"]}}),
      [this, chain](const Value& data) {
        if (!chain.is_current()) return;
        use<KesgamesState>().auth_info.set("ptoken", data["token"]);
        use<Log>().info(kTag, "platform token exchanged");
        refresh_after(data["timeout"]);
      },
      [this, chain](const Value& error) {
        if (!chain.is_current()) return;
        if (!is_network(error)) {
          return use<Log>().warn(kTag, "token exchange refused: ", error["error_code"], ", ",
                                 error["error_msg"]);
        }
        use<Timer>().once(kExchangeRetry, [this, chain] {
          if (chain.is_current()) exchange_token(chain);
        });
      });
}

// --- Payment ---

void KesgamesQr::qrcode_pay() {
  get_pay_qrcode(use<KesgamesState>().pay_params, [this](bool ok, const Value& info) {
    if (!ok) return tell_listener(CONST::STATE_GENFAIL, info, CONST::TYPE_PAY);
    tell_listener(CONST::STATE_GENSUCC, info, CONST::TYPE_PAY);
    qrcode_pay_uuid = info["qrcode_uuid"];
    poll_qrcode_pay_status();
  });
}

void KesgamesQr::get_pay_qrcode(const Value& order_param, Callback cb) {
  const KesgamesState& state = use<KesgamesState>();
  const Value data = map({{"token", state.auth_info["ptoken"]},
                          {"orderInfo", order_param.is_table() ? order_param : map()},
                          {"roleInfo", state.role_info}});
  post(
      kPayGet, data,
      [this, cb](const Value& reply) {
        const Values bitmap = use<QRCode>().gen_bmp_file(reply["qrcodeScheme"].text(), kBitmapFile);
        if (!bitmap[0].truthy()) {
          cb(false, map({{"error_msg", bitmap[1]}, {"error_code", CONST::STATE_GENFAIL}}));
          return;
        }
        cb(true, map({{"qrcode_img", bitmap[1]},
                      {"qrcode_txt", reply["qrcodeScheme"]},
                      {"qrcode_timeout", reply["timeout"]},
                      {"qrcode_uuid", reply["pcPayUuid"]}}));
      },
      [this, cb](const Value& error) {
        use<Log>().warn(kTag, "get pay qrcode failed: ", error["error_code"], ", ", error["error_msg"]);
        cb(false, error);
      });
}

void KesgamesQr::poll_qrcode_pay_status() {
  pay_polls_.advance();
  poll(CONST::TYPE_PAY, pay_polls_.mark());
}

void KesgamesQr::qrcode_refresh(const Value& type) {
  if (type == CONST::TYPE_LOGIN) return start_login();
  if (type == CONST::TYPE_PAY) qrcode_pay();
}

void KesgamesQr::describe(Exports& exports) {
  exports.function("get_login_qrcode", &KesgamesQr::get_login_qrcode);
  exports.function("poll_qrcode_login_status", &KesgamesQr::poll_qrcode_login_status);
  exports.function("refresh_token", &KesgamesQr::refresh_token);
  exports.function("qrcode_pay", &KesgamesQr::qrcode_pay);
  exports.function("get_pay_qrcode", &KesgamesQr::get_pay_qrcode);
  exports.function("poll_qrcode_pay_status", &KesgamesQr::poll_qrcode_pay_status);
  exports.function("qrcode_refresh", &KesgamesQr::qrcode_refresh);
  exports.variable("qrcode_login_uuid", [this] { return qrcode_login_uuid; });
  exports.variable("qrcode_pay_uuid", [this] { return qrcode_pay_uuid; });
  exports.constant("QRCODE_CONST", map({{"STATE_GENFAIL", CONST::STATE_GENFAIL},
                                        {"STATE_GENSUCC", CONST::STATE_GENSUCC},
                                        {"STATE_SCANED", CONST::STATE_SCANED},
                                        {"STATE_TIMEOUT", CONST::STATE_TIMEOUT},
                                        {"TYPE_LOGIN", CONST::TYPE_LOGIN},
                                        {"TYPE_PAY", CONST::TYPE_PAY}}));
  exports.constant("KES_API", map({{"RSP_CODE_SUCC", RSP_CODE_SUCC},
                                   {"RSP_CODE_UNSCAN", RSP_CODE_UNSCAN},
                                   {"RSP_CODE_TIMEOUT", RSP_CODE_TIMEOUT}}));
}

}  // namespace vuvodez
