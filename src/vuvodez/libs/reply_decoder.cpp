#include "vuvodez/libs/reply_decoder.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/header.h"
#include "vuvodez/libs/signature.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr size_t npos = std::string_view::npos;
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

// Statistics leave the device, and a body may hold tokens: they get only its length.
Value decode_failure_record(const Value& params, const Value& info, std::string_view url,
                            bool is_enciphered) {
  const Value request = shallow_copy(table_or_empty(params));
  request.set("headers", without_token_headers(params["headers"]));
  const Value reply = shallow_copy(table_or_empty(info));
  reply.set("body", info["body"].text().size());
  return mask_secrets(
      map({{"params", request}, {"info", reply}, {"url", url}, {"encrypt", is_enciphered ? 1 : 0}}));
}

}  // namespace

std::optional<std::string> ReplyDecoder::decrypt_body(std::string_view body,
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

Value ReplyDecoder::decode_by_content_type(const Value& params, const Value& info, const Value& body,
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

void ReplyDecoder::describe(Exports& exports) {
  exports.function("decrypt_body", [this](const Value& body, const Value& token) {
    return decrypt_body(body.text(), token);
  });
  exports.function("decode_by_content_type", [this](const Value& params, const Value& info, const Value& body,
                                                    const Value& url, const Value& token) {
    return decode_by_content_type(params, info, body, url.text(), token);
  });
}

}  // namespace vuvodez
