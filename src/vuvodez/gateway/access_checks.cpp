#include "vuvodez/gateway/access_checks.h"

#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/gateway/user_info_api.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {
namespace {

bool is_given(const Value& player_id) { return player_id.truthy() && player_id != ""; }

Value unfreeze_failure_message(const GatewayReply& reply) {
  if (reply.answered) return reply.body["message"].or_else("request failed");
  return concat("request failed, status:", reply.status);
}

}  // namespace

void AccessChecks::get_punishment(Callback cb) { use<UserInfoApi>().get_punishment(std::move(cb)); }

void AccessChecks::unfreeze_player_product(const Value& player_id, Callback cb) {
  const Value id = is_given(player_id) ? player_id : use<Session>().PLAYER_INFO.get("player_id");
  if (!use<Session>().USER_INFO.get("token").has_text()) {
    cb(false, QUARVEL_ERROR_CODE::QUARVEL_ERROR_CODE_MIVO_TOKEN_INVALID, "mivo token is nil");
  } else if (!is_given(id)) {
    cb(false, QUARVEL_ERROR_CODE::QUARVEL_ERROR_CODE_PLAYER_ID_INVALID, "player id is nil");
  } else {
    const Value request = map({{"player_id", to_text(id)}});
    use<GatewayRequests>().post_logined("/unfreeze_player_product", request, [cb](const GatewayReply& reply) {
      reply.has_code_zero() ? cb(true) : cb(false, reply.status, unfreeze_failure_message(reply));
    });
  }
}

void AccessChecks::check_white_black(Callback cb) {
  use<GatewayRequests>().post_logined(
      "/check_white_black", map(), [cb = std::move(cb)](const GatewayReply& reply) {
        reply.has_code_zero()
            ? cb(true, reply.body)
            : cb(false, reply.status, reply.answered ? reply.body["message"] : reply.message());
      });
}

void AccessChecks::access(Callback cb) {
  use<GatewayRequests>().post(
      "access", map({{"token", use<Session>().USER_INFO.get("token")}}),
      [cb = std::move(cb)](const GatewayReply& reply) { cb(reply.ok(), reply.body); });
}

void AccessChecks::describe(Exports& exports) {
  exports.function("get_punishment", &AccessChecks::get_punishment);
  exports.function("unfreeze_player_product", &AccessChecks::unfreeze_player_product);
  exports.function("check_white_black", &AccessChecks::check_white_black);
  exports.function("access", &AccessChecks::access);
}

}  // namespace vuvodez
