#include "vuvodez/libs/security_adapter.h"

#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/libs/form_data.h"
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
constexpr size_t npos = std::string_view::npos;
constexpr std::string_view kFirstPcHostWithReplyHeaders = "2.4.4";
constexpr size_t kLongestErrorText = 500;

// The layout of an enciphered body.
constexpr char kEncipheredMark = 1;
constexpr size_t kKeyTypeAt = 2;
constexpr size_t kRandomKeyAt = 6, kRandomKeySize = 32;
constexpr size_t kMaskAt = 11, kMaskSize = 8;
constexpr size_t kCipherTextAt = 66;
constexpr unsigned kPlayerKey = 0, kAccountKey = 1;

// The type is masked with the top bits of eight bytes of the random key.
unsigned key_type_of(std::string_view body) {
  unsigned mask = 0;
  for (const char byte : body.substr(kMaskAt, kMaskSize))
    mask = mask << 1 | static_cast<unsigned char>(byte) >> 7;
  return static_cast<unsigned char>(body[kKeyTypeAt]) ^ mask;
}

// How a reply's body is packed.
struct Packing {
  bool is_enciphered = false;
  std::string content_type;  // Empty when the reply names none.
};

// Where "encrypt=true" begins, blanks around its "=" allowed.
size_t find_cipher_marker(std::string_view info) {
  constexpr std::string_view kWord = "encrypt";
  for (size_t at = info.find(kWord); at != npos; at = info.find(kWord, at + 1)) {
    const std::string_view rest = trim(info.substr(at + kWord.size()));
    if (rest.starts_with('=') && trim(rest.substr(1)).starts_with("true")) return at;
  }
  return npos;
}

Packing packing_of(const Header& headers) {
  const std::string info = headers.get("mivo-rpc-info").text();
  const size_t marker = find_cipher_marker(info);
  const std::string type = marker == npos ? headers.get("Content-Type").text() : info.substr(0, marker);
  const size_t end = type.find(';');
  return {marker != npos, marker != npos && end == npos ? "" : type.substr(0, end)};
}

bool is_checked_status(const Value& status) {
  const double code = status.number_or(-1);
  return code == 0 || (code >= 200 && code <= 299);
}

// Statistics leave the device: they get neither tokens nor bodies, which may hold tokens themselves.
Value without_tokens(const Value& headers) {
  const Header copy = Header::over(shallow_copy(headers));
  copy.set(kPlayerTokenHeader, {});
  copy.set(kAccountTokenHeader, {});
  return copy.to_value();
}

Value decode_failure_record(const Value& params, const Value& info, std::string_view url,
                            bool is_enciphered) {
  const Value request = shallow_copy(table_or_empty(params));
  request.set("headers", without_tokens(params["headers"]));
  const Value reply = shallow_copy(table_or_empty(info));
  reply.set("body", info["body"].text().size());
  return mask_secrets(
      map({{"params", request}, {"info", reply}, {"url", url}, {"encrypt", is_enciphered ? 1 : 0}}));
}

Value error_body(int code, std::string_view message) { return map({{"code", code}, {"message", message}}); }

}  // namespace

void SecurityAdapter::http_get_adapter_security(std::string_view url, const Value& params, Callback cb) {
  const Value record = table_or_empty(params);
  const Header headers = check_and_update_headers(sdk(), record["headers"]);
  record.set("headers", headers.to_value());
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
  const Header headers = check_and_update_headers(sdk(), record["headers"]);
  record.set("headers", headers.to_value());
  require(!headers.has("Content-Type") || headers.get("Content-Type") == content_type,
          "the Content-Type header contradicts the content type");
  headers.set("Content-Type", content_type);
  record.set("Content-Type", content_type);

  // The anti-replay headers come first, so that the token signatures cover them.
  const Value text = smart_content(body, content_type);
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
  Value body = decode_by_content_type(params, response, response["body"], url, player_token);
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
                            {"request_headers", without_tokens(request_headers.to_value())},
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
  if (label == npos) return "response header platform-resp-signature value format wrong";

  const std::string expected = use<Signature>().general_prevent_modify_response(response_headers, body);
  if (expected.empty() || header.text().substr(label + kLabel.size()) != expected) {
    return "response body signature not equal";
  }
  return std::nullopt;
}

bool SecurityAdapter::host_drops_reply_headers() const {
  return on_windows() && compare_versions(use<PackageMeta>().get_sdk_version_name(kNativeSdkName).text(),
                                          kFirstPcHostWithReplyHeaders) < 0;
}

std::optional<std::string> SecurityAdapter::decrypt_body(std::string_view body,
                                                         const Value& player_token) const {
  if (body.size() < kMaskAt + kMaskSize) return std::nullopt;

  std::string key;
  const unsigned key_type = key_type_of(body);
  if (key_type == kPlayerKey) key = use<Signature>().get_secret(player_token).value_or("");
  if (key_type == kAccountKey) key = settings().mivo_sign_secret;
  if (key.empty()) return std::nullopt;
  if (body.size() <= kCipherTextAt) return "";

  const Crypt& crypt = use<Crypt>();
  return crypt.rc4_decrypt(body.substr(kCipherTextAt),
                           crypt.sha1(concat(key, body.substr(kRandomKeyAt, kRandomKeySize))));
}

Value SecurityAdapter::decode_by_content_type(const Value& params, const Value& info, const Value& body,
                                              std::string_view url, const Value& player_token) {
  const Value acceptable = params["acceptable"];
  const Header headers = Header::over(info["headers"]);
  Packing packing = packing_of(headers);
  if (on_windows() && acceptable == CT_JSON && headers.empty()) {
    packing.is_enciphered = body.text().starts_with(kEncipheredMark);
  }

  const Value plain = packing.is_enciphered ? Value(decrypt_body(body.text(), player_token)) : body;
  if (params["raw_body"].truthy()) return plain;

  const auto report = [&](std::string_view reason, const Value& error_msg = {}) {
    const Value record = decode_failure_record(params, info, url, packing.is_enciphered);
    record.set("error_msg", error_msg);
    use<Stat>().stat_action("http_decode_fail", reason, false, record);
  };
  const bool is_normal = info["status"] == 200 && !params["file"].truthy();
  if (is_normal && !plain.has_text()) {
    report(plain.is_nil() ? "nil_body" : "empty_body");
    return plain;
  }

  const std::string& content_type = packing.content_type.empty() ? acceptable.text() : packing.content_type;
  if (acceptable.truthy() && acceptable != content_type) {
    report("content_type_diff_acceptable");
    return {};
  }
  if (content_type != CT_JSON || !plain.has_text()) return plain;

  std::string error;
  Value decoded = json::decode(plain.text(), &error);
  if (error.empty()) return decoded;
  if (!is_normal) return plain;
  use<Log>().plain("content_type error");
  report("content_type_error", use<Crypt>().base64encode(error.substr(0, kLongestErrorText)));
  return {};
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
  exports.function(
      "sign_headers_for_prevent_replay",
      [this](std::string_view method, Text url, const Value& headers, const Value& body) -> Values {
        if (!headers.is_table()) {
          use<Log>().debug(kTag, "headers is nil, something wrong");
          return {};
        }
        const auto made =
            sign_headers_for_prevent_replay(method, url.value_or(""), Header::over(headers), body);
        return {made.signature, made.nonce};
      });
  exports.function("verify_response_for_prevent_modify", [this](const Value& request_headers, Text url,
                                                                const Value& response_headers,
                                                                const Value& body, const Value& status) {
    return verify_response_for_prevent_modify(Header::over(request_headers), url.value_or(""),
                                              Header::over(response_headers), body, status);
  });
  exports.function("decrypt_body", &SecurityAdapter::decrypt_body);
  exports.function("decode_by_content_type", [this](const Value& params, const Value& info, const Value& body,
                                                    Text url, const Value& token) {
    return decode_by_content_type(params, info, body, url.value_or(""), token);
  });
}

}  // namespace vuvodez
