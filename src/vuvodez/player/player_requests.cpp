#include "vuvodez/player/player_requests.h"

#include "vuvodez/core/sdk.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {

void post_json(Sdk& sdk, std::string_view url, const Value& body, const PlayerRequest& request,
               Callback on_response) {
  const bool is_player = request.token == PlayerRequest::Token::kPlayer;
  const Value token = !request.given_token.is_nil() ? request.given_token
                      : is_player                   ? sdk.use<Profile>().get_player_token()
                                                    : sdk.use<Session>().USER_INFO.get("token");
  const Value headers = map({{is_player ? "tiklo-Token" : "Mivo-Token", token.has_text() ? token : Value()}});
  const Value params = map({{"acceptable", CT_JSON}, {"headers", headers}});
  if (request.timeout > 0) params.set("timeout", request.timeout);
  const Value opts = request.quiet ? map({{"disable_http_log", true}}) : Value();
  sdk.use<HttpClient>().post(
      url, params, CT_JSON, body,
      [on_response](const Value& response) {
        on_response(response["status"].or_if_nil(0), response["body"]);
      },
      opts);
}

bool is_nil_body(const Value& body) {
  return !body.is_map() || body["code"] == VUVODEZ_ERROR_CODES::HTTP_REQUEST_BODY_NIL;
}

Settled settle_options(const Value& options, Callback cb) {
  if (options.is_callback()) return {map(), options.callback()};
  return {options.is_map() ? options : map(), std::move(cb)};
}

std::string service_url(Sdk& sdk, std::string_view service, std::string_view path) {
  return concat(sdk.use<Config>().get_config(service).text_or(""), path);
}

}  // namespace vuvodez
