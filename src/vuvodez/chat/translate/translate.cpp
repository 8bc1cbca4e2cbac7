/*
 * Checks the target language and the player token, then posts the text to the profile service and
 * turns the HTTP reply into the caller's callback. The checks come before the request, so a
 * refusal is answered during the call itself, while the service's answer arrives through the HTTP
 * callback. Success needs both status 200 and a success code in the body.
 */
#include "vuvodez/chat/translate/translate.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/libs/base_api.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "chat#translate";
constexpr int kHttpOk = 200;

}  // namespace

void Translate::translate(const Value& content, const Value& opts, Callback cb) {
  Log& log = use<Log>();
  const Value to = opts["to_lang"];
  if (!to.has_text() || to.text().empty()) {
    log.warn(kTag, "translate failed, for to_lan is invalid");
    cb(false, TRANSLATE_ERROR_CODES::CODE_INVALID_PARAMETERS, "translate failed, for to_lan is invalid");
    return;
  }
  const Value token = use<Profile>().get_player_token();
  if (!token.has_text() || token.text().empty()) {
    constexpr std::string_view kNoToken =
        "request_translate failed. tiklo-token is nil, should call this method after set role info!";
    log.warn(kTag, kNoToken);
    cb(false, QUARVEL_ERROR_CODE::QUARVEL_ERROR_PLAYER_TOKEN_INVALID, kNoToken);
    return;
  }
  const auto url = use<Profile>().tesh_url("translate");
  require(url.has_value(), "request_translate api: translate not found");
  // The options say to_lang and from_lang, but the service's body takes to_lan and from_lan. The
  // source language is sent only when the caller gave one.
  const Value body = map({{"content", content}, {"to_lan", to}});
  if (!opts["from_lang"].is_nil()) body.set("from_lan", opts["from_lang"]);
  const Value params = map({{"headers", map({{"Tiklo-Token", token}})}, {"acceptable", CT_JSON}});
  use<HttpClient>().post(*url, params, CT_JSON, body, Callback([this, cb](const Value& response) {
    const Value reply = response["body"];
    if (response["status"] == kHttpOk && has_success_code(reply)) return void(cb(true, reply));
    // The body's own code wins over the HTTP status when there is one: status 500 with code 1234
    // reports 1234, and status 500 without a code reports 500. With status 200 the body's code is
    // used even if it is nil.
    const Value code =
        response["status"] == kHttpOk || !reply["code"].is_nil() ? reply["code"] : response["status"];
    const Value message = reply["message"].or_else("");
    use<Log>().warn(kTag, "translate failed: ", code, " ", message);
    cb(false, code, message);
  }));
}

void Translate::describe(Exports& exports) { exports.function("translate", &Translate::translate); }

}  // namespace vuvodez
