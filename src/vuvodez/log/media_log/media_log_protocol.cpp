/*
 * Posts requests to the media-log service and turns its replies into the callback form of the
 * account envelope. post builds the signed-in-query URL from the settings and the API name, then
 * hands over to post_to, which wraps the data with a description of this client. Neither method
 * keeps state, so requests may overlap.
 */
#include "vuvodez/log/media_log/media_log_protocol.h"

#include <string>
#include <utility>

#include "vuvodez/account/user_center/envelope.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/versions.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "media_log_protocal#media_log_protocal";

// The ids stand at the top level as well as inside `pkgInfo`, which carries the whole package
// table.
Value client_record(Sdk& sdk) {
  const Value package = sdk.use<PackageInfo>().get_pkg_info();
  return map({{"ve", CODE_VERSION},
              {"os", name_of(sdk.os())},
              {"gameId", package["game_id"]},
              {"pkgInfo", package},
              {"channelId", package["channel_id"]},
              {"subChannelId", package["qk_sub_channel_id"]}});
}

}  // namespace

void MediaLogProtocol::post(std::string_view api, const Value& params, Callback cb) {
  post_to(concat(settings().media_log_url_base, "/client/", api, envelope::query(sdk(), CODE_VERSION)), api,
          params, std::move(cb));
}

void MediaLogProtocol::post_to(std::string_view url, std::string_view api, const Value& params, Callback cb) {
  use<Log>().debug(kTag, "post ", api);
  const Value body = envelope::request(sdk(), client_record(sdk()), params);
  // The reply comes after this call has returned, so the callback owns a copy of the URL rather
  // than the view. A response without a whole-number status is passed on as status 0.
  use<HttpClient>().post(url, map({{"acceptable", CT_JSON}}), CT_JSON, body,
                         [this, url = std::string(url), cb](const Value& response) {
                           envelope::answer(sdk(), kTag, url, response["status"].integer_or(0),
                                            response["body"], cb, envelope::kSuccess, CODE_RESPONSE_INVALID);
                         });
}

void MediaLogProtocol::describe(Exports& exports) {
  exports.constant("SERVICE", map({VUVODEZ_NAMED(QUERY_EVENT_SEQ)}));
  exports.constant("MEDIA_LOG_ERROR_CODES", map({VUVODEZ_NAMED(CODE_RESPONSE_INVALID)}));
  exports.function("post", &MediaLogProtocol::post);
  exports.function("post_to", &MediaLogProtocol::post_to);
}

}  // namespace vuvodez
