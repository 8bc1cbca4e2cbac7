#include "vuvodez/libs/security_adapter.h"

#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/reply_decoder.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/log/version_check.h"
#include "vuvodez/platform/http_transport.h"
#include "vuvodez/platform/sdkinfo.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_meta.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "http_security";
constexpr std::string_view kFirstPcHostWithReplyHeaders = "2.4.4";

bool is_checked_status(const Value& status) {
  const double code = status.number_or(-1);
  return code == 0 || (code >= 200 && code <= 299);
}

Header complete_headers(Sdk& sdk, const Value& params) {
  Header headers = check_and_update_headers(sdk, params["headers"]);
  params.set("headers", headers.to_value());
  return headers;
}

Value error_body(int code, std::string_view message) { return map({{"code", code}, {"message", message}}); }

}  // namespace

Value SecurityAdapter::body_to_send(const Value& params, std::string_view content_type, const Value& body) {
  const Value declared = Header::over(params["headers"]).get("Content-Type");
  require(declared.is_nil() || declared == content_type,
          "the Content-Type header contradicts the content type");
  return smart_content(body, content_type);
}

void SecurityAdapter::http_get_adapter_security(std::string_view url, const Value& params, Callback cb) {
  const Value record = table_or_empty(params);
  const Header headers = complete_headers(sdk(), record);
  const Value player_token = update_sign_headers_ifneeded("get", url, headers, "", "").player;

  use<HttpTransport>().process_get(
      url, record, [this, record, url = std::string(url), player_token, cb](const Value& response) {
        deliver(record, response, url, player_token, cb);
      });
}

void SecurityAdapter::http_post_adapter_security(std::string_view url, const Value& params,
                                                 std::string_view content_type, const Value& body,
                                                 Callback cb) {
  const Value record = table_or_empty(params);
  const Value text = body_to_send(record, content_type, body);
  const Header headers = complete_headers(sdk(), record);
  headers.set("Content-Type", content_type);
  record.set("Content-Type", content_type);

  // The anti-replay headers come first, so that the token signatures cover them.
  if (record["enable_sign_headers_for_request"].truthy())
    sign_headers_for_prevent_replay("post", url, headers, text);
  const Value player_token = update_sign_headers_ifneeded("post", url, headers, text, content_type).player;

  auto on_response = [this, record, headers, url = std::string(url), player_token,
                      cb](const Value& response) {
    const bool is_checked =
        record["enable_sign_headers_for_response"].truthy() && is_checked_status(response["status"]);
    if (!is_checked || verify_response_for_prevent_modify(headers, url, Header::over(response["headers"]),
                                                          response["body"], response["status"])) {
      return deliver(record, response, url, player_token, cb);
    }
    response.set("body",
                 error_body(VUVODEZ_ERROR_CODES::HTTP_RESPONSE_VERIFY_FAIL, "resp body is verify failed"));
    cb(response);
  };
  use<HttpTransport>().process_post(url, record, content_type, text, std::move(on_response));
}

void SecurityAdapter::deliver(const Value& params, const Value& response, std::string_view url,
                              const Value& player_token, const Callback& cb) {
  Value body =
      use<ReplyDecoder>().decode_by_content_type(params, response, response["body"], url, player_token);
  if (body.is_nil() && response["status"] == 200) {
    body = error_body(VUVODEZ_ERROR_CODES::HTTP_REQUEST_BODY_NIL, "resp body is nil");
  }
  response.set("body", body);
  cb(response);
}

SecurityAdapter::Tokens SecurityAdapter::update_sign_headers_ifneeded(std::string_view method,
                                                                      std::string_view url,
                                                                      const Header& headers,
                                                                      const Value& body,
                                                                      std::string_view content_type) {
  const Tokens tokens{headers.get(kPlayerTokenHeader), headers.get(kAccountTokenHeader)};
  if (tokens.player.is_nil() && tokens.account.is_nil()) return tokens;

  const ParsedUrl parsed = url::parse(url);
  const auto sign = [&](const Value& token, SIGN type) {
    use<Signature>().general_authorization(method, parsed.path, parsed.query_ori_str, headers, body,
                                           content_type, token, type);
  };
  sign(tokens.player, SIGN::TIKLO_TOKEN);
  sign(tokens.account, SIGN::MIVO_TOKEN);
  return tokens;
}

Signature::ReplayProtection SecurityAdapter::sign_headers_for_prevent_replay(std::string_view method,
                                                                             std::string_view url,
                                                                             const Header& headers,
                                                                             const Value& body) {
  return use<Signature>().general_prevent_replay_request(method, url::parse(url).query_ori_str, headers,
                                                         body);
}

bool SecurityAdapter::verify_response_for_prevent_modify(const Header& request_headers, std::string_view url,
                                                         const Header& response_headers, const Value& body,
                                                         const Value& status) {
  const std::optional<std::string_view> fault = signature_fault(request_headers, response_headers, body);
  if (!fault) return true;

  const Value record = map({{"response_headers", response_headers.to_value()},
                            {"url", url},
                            {"request_headers", without_token_headers(request_headers.to_value())},
                            {"response_body", body.text().size()},
                            {"status", response_headers.empty() ? Value() : status}});
  use<Stat>().stat_action("http_verify_response_fail", *fault, false, mask_secrets(record));
  return false;
}

std::optional<std::string_view> SecurityAdapter::signature_fault(const Header& request_headers,
                                                                 const Header& response_headers,
                                                                 const Value& body) const {
  if (response_headers.empty()) {
    if (host_drops_reply_headers()) return std::nullopt;
    return "response header is empty";
  }

  const Value sent = request_headers.get(kNonceHeader), echoed = response_headers.get(kNonceHeader);
  if (sent.is_nil() || echoed.is_nil())
    return "request ag-nonce or response ag-nonce is nil, or two number is nil";
  if (to_number(sent).or_if_nil(sent) != to_number(echoed).or_if_nil(echoed)) {
    return "request ag-nonce not equal response ag-nonce";
  }

  constexpr std::string_view kLabel = "signature:";
  const Value header = response_headers.get("platform-resp-signature");
  if (header.is_nil()) return "response header platform-resp-signature no value";
  if (!header.has_text()) return "response header platform-resp-signature no string value or is empty string";
  const size_t label = header.text().find(kLabel);
  if (label == std::string::npos) return "response header platform-resp-signature value format wrong";

  const std::string expected = use<Signature>().general_prevent_modify_response(response_headers, body);
  if (expected.empty() || !same_secret(header.text().substr(label + kLabel.size()), expected)) {
    return "response body signature not equal";
  }
  return std::nullopt;
}

bool SecurityAdapter::host_drops_reply_headers() const {
  return on_windows() && compare_versions(use<PackageMeta>().get_sdk_version_name(kNativeSdkName).text(),
                                          kFirstPcHostWithReplyHeaders) < 0;
}

void SecurityAdapter::describe(Exports& exports) {
  using Text = std::optional<std::string_view>;
  exports.function("http_get_adapter_security", &SecurityAdapter::http_get_adapter_security);
  exports.function("http_post_adapter_security", &SecurityAdapter::http_post_adapter_security);
  exports.function(
      "update_sign_headers_ifneeded",
      [this](Text method, Text url, const Value& headers, const Value& body, Text type) -> Values {
        if (!headers.is_table()) return {};
        const Tokens tokens = update_sign_headers_ifneeded(method.value_or("post"), url.value_or(""),
                                                           Header::over(headers), body, type.value_or(""));
        return {headers, tokens.player, tokens.account};
      });
  exports.function("sign_headers_for_prevent_replay",
                   [this](Text method, Text url, const Value& headers, const Value& body) -> Values {
                     if (!headers.is_table() || !method) {
                       use<Log>().debug(kTag, headers.is_table() ? "method can not be nil"
                                                                 : "headers is nil, something wrong");
                       return {};
                     }
                     const auto made = sign_headers_for_prevent_replay(*method, url.value_or(""),
                                                                       Header::over(headers), body);
                     return {made.signature, made.nonce};
                   });
  exports.function("verify_response_for_prevent_modify", [this](const Value& request_headers, Text url,
                                                                const Value& response_headers,
                                                                const Value& body, const Value& status) {
    return verify_response_for_prevent_modify(Header::over(request_headers), url.value_or(""),
                                              Header::over(response_headers), body, status);
  });
}

}  // namespace vuvodez
