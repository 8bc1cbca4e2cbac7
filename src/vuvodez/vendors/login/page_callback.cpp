#include "vuvodez/vendors/login/page_callback.h"

#include "vuvodez/account/user_center/user_center.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {
namespace {

constexpr int kChannelRefused = 406;
constexpr int kAccessTokenInvalid = 5001033;

}  // namespace

std::optional<PageCallback> PageCallback::of_url(const Settings& settings, std::string_view url) {
  const ParsedUrl parsed = url::parse(url);
  if (parsed.host != to_lower(settings.account_callback_host)) return std::nullopt;
  return PageCallback{parsed.query};
}

std::optional<PageCallback> PageCallback::of_message(const Settings& settings, const Value& message,
                                                     std::string_view type) {
  std::optional<PageCallback> callback = of_url(settings, message["args"]["uri"].text());
  if (callback && callback->query.has("type") && callback->query["type"] != type) return std::nullopt;
  return callback;
}

Value PageCallback::access_token() const {
  const Value token = query["access_token"];
  return token.is_text() ? token : Value();
}

bool PageCallback::is_complete() const {
  return access_token().truthy() && query.has("nonce") && query.has("state");
}

Value PageCallback::login_result(std::string_view platform) const {
  return map({{"ptoken", access_token()},
              {"platform", platform},
              {"ext", map({{"thirdparty_type", query["login_type"]}})}});
}

Value PageCallback::failure() const {
  return failure(SKYREL_ACCOUNT_ERROR_CODES::CODE_OAUTH_FAILED,
                 SKYREL_ACCOUNT_ERROR_CODES::CODE_OAUTH_ERROR_CALLBACK_URL);
}

Value PageCallback::failure(int site_error_code, int malformed_code) const {
  if (!query["error"].is_text()) return map({{"code", malformed_code}, {"msg", kMalformed}});
  return map({{"code", site_error_code}, {"msg", concat("mivo id server: ", query["error"])}});
}

bool is_access_token_invalid(const Value& status, const Value& last_login_params) {
  if (status == kChannelRefused)
    return last_login_params["body"]["channel_error"]["code"] == kAccessTokenInvalid;
  return status == UserCenter::ERR_SERVER_THIRD_PART || status == UserCenter::ERR_THIRD_PART_TOKEN_FAILED;
}

}  // namespace vuvodez
