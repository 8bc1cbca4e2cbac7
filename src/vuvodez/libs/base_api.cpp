#include "vuvodez/libs/base_api.h"

#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/libs/header.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/libs/signature.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/runtime/config.h"

namespace vuvodez {
namespace {

Callback create_http_resp_handler(Callback cb) {
  return [cb = std::move(cb)](const Value& response) {
    const Value body = response["body"];
    if (response["status"] != 200) {
      cb(false, response["status"], "HTTP error");
    } else if (has_success_code(body)) {
      cb(true, body);
    } else {
      cb(false, body["code"], body["message"], body);
    }
  };
}

}  // namespace

bool has_success_code(const Value& body) { return body["code"] == 0 || body["code"] == 200; }

ServerApi::ServerApi(Sdk& sdk, std::string service) : sdk_(sdk), service_(std::move(service)) {
  require(!service_.empty(), "service_name empty!");
  sdk_.use<Config>().register_service(service_);
}

void ServerApi::post(std::string_view api, const Value& headers, const Value& body,
                     const ServerApiOptions& options, Callback cb) const {
  require(!api.empty(), "base server post request, api is nil!");
  const Value params = create_http_params(headers, options);
  const Value content_type = Header::of(params).get("Content-Type");
  sdk_.use<HttpClient>().post(url_of(api), params, content_type.text(), body.or_else(map()),
                              create_http_resp_handler(scoped(api, options, std::move(cb))));
}

void ServerApi::get(std::string_view api, const Value& headers, const Value& query,
                    const ServerApiOptions& options, Callback cb) const {
  require(!api.empty(), "base server get request, api is nil!");
  const std::string query_text = url::urlencode2(query);
  sdk_.use<HttpClient>().get(concat(url_of(api), query_text.empty() ? "" : "?", query_text),
                             create_http_params(headers, options),
                             create_http_resp_handler(scoped(api, options, std::move(cb))));
}

void ServerApi::save_secret(std::string_view client_private, const Value& tiklo_token,
                            const Value& exchange_data, const Value& signature_versions) const {
  sdk_.use<Signature>().save_secret(client_private, tiklo_token, exchange_data, signature_versions);
}

Callback ServerApi::scoped(std::string_view api, const ServerApiOptions& options, Callback cb) const {
  if (!options.use_mivo_token && !options.use_tiklo_token) return cb;
  using Bound = SessionScope::Bound;
  SessionScope& scope = sdk_.use<SessionScope>();
  const Value cut_off = SessionScope::cut_off_body(api.substr(api.starts_with('/') ? 1 : 0));
  return scope.holding(scope.mark(), std::move(cb), {false, cut_off["code"], cut_off["message"], cut_off},
                       options.use_tiklo_token ? Bound::kRole : Bound::kAccount);
}

std::string ServerApi::url_of(std::string_view api) const {
  return concat(sdk_.use<Config>().get_config(service_).text(), api);
}

Value ServerApi::create_http_params(const Value& headers, const ServerApiOptions& options) const {
  // An absent token also takes a stale one out of a map that the caller reuses.
  const Header header = Header::over(headers);
  if (!header.has("Content-Type")) header.set("Content-Type", CT_JSON);
  if (options.use_mivo_token) header.set("Mivo-Token", sdk_.use<Session>().USER_INFO.get("token"));
  if (options.use_tiklo_token) header.set("tiklo-Token", sdk_.use<Profile>().get_player_token());

  // A copy goes on, so that this request's tracing and "Host" headers do not stay in that map.
  return map({{"trace", options.trace ? Value(true) : Value()},
              {"headers", shallow_copy(header.to_value())},
              {"enable_sign_headers_for_request", options.enable_sign_headers_for_request},
              {"enable_sign_headers_for_response", options.enable_sign_headers_for_response},
              {"acceptable", CT_JSON}});
}

}  // namespace vuvodez
