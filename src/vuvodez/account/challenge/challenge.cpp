#include "vuvodez/account/challenge/challenge.h"

#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/webview/web_config.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "vardix#vardix";
constexpr int MIVO_VARDIX_CLIENT_ID = 1015;
constexpr int MIVO_LOGIN_SCENE = 1, MIVO_LOGIN_SCENE_WIN = 3;
constexpr std::string_view VARDIX_LOGIN_CLOSE_EVENT_DATA = "vardix_login_error";

}  // namespace

bool LoginChallenge::handle_login_reject_error(int64_t status, const Value& ptoken,
                                               const Value& challenge_suggest, Callback cb) {
  if (status != ERR_CODE_REJECT_FOR_VARDIX_NEED_VERIFY) return false;
  if (!ptoken.has_text() || !challenge_suggest.truthy()) return false;
  if (!use<WebView>().support_webview()) {
    use<Log>().warn(kTag, "do not has webview component, return now.");
    return false;
  }
  const Refusal replaced = std::exchange(pending_, {ptoken, std::move(cb)});
  open_page(challenge_suggest);
  replaced.cb(false);
  return true;
}

void LoginChallenge::set_env(const Value& env) { uses_test_page_ = env == ENV::DEBUG; }

void LoginChallenge::open_page(const Value& challenge_suggest) {
  const Value startup_data = map({{"clientId", MIVO_VARDIX_CLIENT_ID},
                                  {"scene", on_windows() ? MIVO_LOGIN_SCENE_WIN : MIVO_LOGIN_SCENE},
                                  {"challengeType", challenge_suggest["challengeType"]},
                                  {"challengeInfo", challenge_suggest["challengeInfo"]}});
  use<WebView>().open(
      uses_test_page_ ? settings().challenge_debug_url : settings().challenge_url,
      transparent_injection(settings().challenge_hosts, startup_data),
      map({{"use_cutout", true}, {"compactMode", true}, {"closeEventData", VARDIX_LOGIN_CLOSE_EVENT_DATA}}),
      [this](const Value& message) { on_message(message["args"]); }, [this] { on_closed(); });
}

void LoginChallenge::on_message(const Value& args) {
  if (args["type"] != "vardix_result" || !challenge_data_.empty()) return;
  challenge_data_ = args["challengeData"].text();
  use<WebView>().close();
}

void LoginChallenge::on_closed() {
  const Refusal refusal = std::exchange(pending_, {});
  const std::string challenge_data = std::exchange(challenge_data_, {});
  if (challenge_data.empty() || refusal.ptoken.is_nil()) {
    refusal.cb(false);
    return;
  }
  const Value request = map({{"ptoken", refusal.ptoken},
                             {"challengeData", challenge_data},
                             {"pkg_info", use<PackageInfo>().get_pkg_info()}});
  use<GatewayRequests>().post_to_path(
      "/auth_code", request, [this, cb = refusal.cb](const GatewayReply& reply) {
        if (reply.has_code_zero()) {
          cb(true, reply.body);
        } else {
          use<Log>().warn(kTag, "auth_code failed, code: ", reply.status, ", msg: ", reply.message());
          cb(false);
        }
      });
}

void LoginChallenge::describe(Exports& exports) {
  exports.function("handle_login_reject_error", &LoginChallenge::handle_login_reject_error);
  exports.function("set_env", &LoginChallenge::set_env);
  exports.constant("ERR_CODE_REJECT_FOR_VARDIX_NEED_VERIFY", ERR_CODE_REJECT_FOR_VARDIX_NEED_VERIFY);
  exports.constant("ERR_CODE_REJECT_FOR_VARDIX_NEED_VERIFY_AGAIN",
                   ERR_CODE_REJECT_FOR_VARDIX_NEED_VERIFY_AGAIN);
}

}  // namespace vuvodez
