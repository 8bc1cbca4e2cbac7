#include "vuvodez/libs/signature.h"

#include <algorithm>
#include <limits>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/versions.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#signature";

constexpr std::string_view kSignedPrefix = "ag-";
constexpr std::string_view kSignTime = "ag-sign-time";
constexpr std::string_view kValidTime = "ag-sign-valid-time";
constexpr int64_t kValidSeconds = 300;
constexpr int64_t kHighestNonce = 100'000'000;

// Version 1 signs the path, version 2 does not, and version 3 also salts the key.
constexpr int kPathVersion = 1, kAccountVersion = 2, kSaltedVersion = 3;

// The signed headers, a line each, in ascending order of their lower-case names.
std::string sign_encode_header(const Header& headers, std::optional<std::string_view> token_header = {}) {
  if (headers.empty()) return "\n";
  std::map<std::string, Value> lines;
  for (const auto& [key, value] : headers.to_value().entries()) {
    const std::string name = to_lower(key.text());
    if (name.starts_with(kSignedPrefix) || name == token_header) lines[name] = value;
  }
  std::string block;
  for (const auto& [name, value] : lines) block += concat(name, ':', value, '\n');
  return block;
}

Value signed_body(const Value& body) {
  if (body.is_text()) return body;
  return body.is_table() ? json::encode(body).value_or("") : "";
}

// Versions are announced as texts. A server that knows none of ours gets our highest.
int found_max_version(const Value& announced) {
  for (int version = kSaltedVersion; version >= kPathVersion; --version) {
    if (contains(announced, to_text(version))) return version;
  }
  return kSaltedVersion;
}

int64_t valid_until(int64_t sign_time) {
  return std::min(sign_time, std::numeric_limits<int64_t>::max() - kValidSeconds) + kValidSeconds;
}

}  // namespace

Value without_token_headers(const Value& headers) {
  const Header copy = Header::over(shallow_copy(headers));
  copy.set(kPlayerTokenHeader, {});
  copy.set(kAccountTokenHeader, {});
  return copy.to_value();
}

std::optional<std::string> Signature::general_authorization(std::string_view method,
                                                            std::string_view request_path,
                                                            std::string_view query, const Header& headers,
                                                            const Value& body, std::string_view content_type,
                                                            const Value& sign_token, SIGN token_type) {
  const bool is_player = token_type == SIGN::TIKLO_TOKEN;
  const std::string key = is_player ? get_secret(sign_token).value_or("") : settings().mivo_sign_secret;
  if (sign_token.is_nil() || key.empty()) return "";
  if (body.is_table() && content_type == CT_URLENCODED) return std::nullopt;

  if (!headers.has(kSignTime)) {
    const int64_t now = synchronised_seconds().value_or(sdk().wall_time());
    headers.set(kSignTime, now);
    headers.set(kValidTime, valid_until(now));
  }

  const int version = is_player ? tiklo_sign_version_ : kAccountVersion;
  const std::string_view token_header = is_player ? kPlayerTokenHeader : kAccountTokenHeader;
  const Value body_text = body.is_text() || content_type == CT_JSON ? signed_body(body) : Value();
  const std::string signature = digest(concat(
      to_lower(method), version == kPathVersion ? request_path : "", query, '\n',
      sign_encode_header(headers, token_header), body_text.text(), '\n',
      version == kSaltedVersion ? gen_salt(key, to_number(headers.get(kValidTime)).integer_or(0)) : key));
  if (signature.empty()) {
    use<Log>().error(kTag, "mv_signature is nil");
    return std::nullopt;
  }

  std::string value = concat("version:", version, " signature:", signature, " caller:lua", CODE_VERSION,
                             sign_debugable_ ? " force_check:true" : "");
  headers.set(concat(token_header, "-signature"), value);
  return value;
}

Signature::ReplayProtection Signature::general_prevent_replay_request(std::string_view method,
                                                                      std::string_view query,
                                                                      const Header& headers,
                                                                      const Value& body) {
  const int64_t now = synchronised_seconds().value_or(use<ServerTime>().time());
  if (!headers.has(kSignTime)) headers.set(kSignTime, now);
  if (!headers.has(kValidTime)) {
    headers.set(kValidTime, valid_until(to_number(headers.get(kSignTime)).integer_or(now)));
  }
  headers.set("ag-signback", true);
  if (!headers.has(kNonceHeader)) headers.set(kNonceHeader, sdk().secure_random(1, kHighestNonce));

  const std::string signature =
      digest(concat(method, query, '\n', sign_encode_header(headers), signed_body(body).text(), '\n',
                    settings().prevent_replay_ag_sign_secret));
  headers.set("platform-req-signature", concat("version:2 signature:", signature));
  return {signature, headers.get(kNonceHeader)};
}

std::string Signature::general_prevent_modify_response(const Header& headers, const Value& body) const {
  return digest(concat(sign_encode_header(headers), signed_body(body).text(), '\n',
                       settings().prevent_replay_ag_sign_secret));
}

void Signature::save_secret(std::string_view client_private, const Value& tiklo_token,
                            const Value& exchange_data, const Value& signature_versions) {
  const Value public_key = exchange_data["public_key"];
  if (tiklo_token.is_nil() || public_key.is_nil()) return;

  const Crypt& crypt = use<Crypt>();
  const auto server_public = crypt.base64decode(public_key.text());
  const auto secret = server_public ? crypt.dhsecret(*server_public, client_private) : std::nullopt;
  if (!secret) return use<Log>().error(kTag, "the server's half of the exchange is malformed");

  keep_secret(to_text(tiklo_token), {crypt.base64encode(*secret), signature_versions});
  tiklo_sign_version_ = signature_versions.is_table() ? found_max_version(signature_versions) : kPathVersion;
}

// A reply may still come signed with the token before the current one; older tokens are gone.
void Signature::keep_secret(std::string tiklo_token, SharedSecret shared) {
  if (tiklo_token != current_token_) {
    if (previous_token_ != tiklo_token) secrets_.erase(previous_token_);
    previous_token_ = std::exchange(current_token_, tiklo_token);
  }
  secrets_[std::move(tiklo_token)] = std::move(shared);
}

std::optional<std::string> Signature::get_secret(const Value& tiklo_token) const {
  const SharedSecret* shared = find(tiklo_token);
  return shared ? std::optional(shared->secret) : std::nullopt;
}

Value Signature::get_server_signature_versions(const Value& tiklo_token) const {
  const SharedSecret* shared = find(tiklo_token);
  return shared ? shared->signature_versions : Value();
}

const Signature::SharedSecret* Signature::find(const Value& tiklo_token) const {
  const auto found = tiklo_token.is_nil() ? secrets_.end() : secrets_.find(to_text(tiklo_token));
  return found == secrets_.end() ? nullptr : &found->second;
}

std::string Signature::gen_salt(std::string_view key, int64_t valid_time) const {
  std::string salt;
  const auto take = [&](int64_t position) {
    if (static_cast<size_t>(position) < key.size()) salt += key[static_cast<size_t>(position)];
  };
  for (const int divisor : settings().salt_divisors) {
    if (divisor > 0) take(std::max<int64_t>(valid_time, 0) % divisor);
  }
  for (const int position : settings().salt_positions) take(position);
  return concat(salt, settings().salt_text, key);
}

std::string Signature::digest(std::string_view canonical_text) const {
  return use<Crypt>().base64encode(use<Crypt>().sha1(canonical_text));
}

std::optional<int64_t> Signature::synchronised_seconds() const {
  const int64_t seconds = use<ServerTime>().time_ms() / 1000;
  return seconds != 0 ? std::optional(seconds) : std::nullopt;
}

void Signature::describe(Exports& exports) {
  using Text = std::optional<std::string_view>;
  constexpr int kPlayer = static_cast<int>(SIGN::TIKLO_TOKEN), kAccount = static_cast<int>(SIGN::MIVO_TOKEN);

  exports.constant("SIGN", map({{"TIKLO_TOKEN", kPlayer}, {"MIVO_TOKEN", kAccount}}));
  exports.function("general_authorization",
                   [this](Text method, Text path, Text query, const Value& headers, const Value& body,
                          Text content_type, const Value& token, const Value& type) -> Value {
                     if (type != Value(kPlayer) && type != Value(kAccount)) return "";
                     return general_authorization(method.value_or("post"), path.value_or(""),
                                                  query.value_or(""), Header::over(headers), body,
                                                  content_type.value_or(""), token,
                                                  static_cast<SIGN>(type.integer_or(0)));
                   });
  exports.function("general_prevent_replay_request",
                   [this](Text method, Text query, const Value& headers, const Value& body) -> Values {
                     if (!method || !headers.is_table()) {
                       use<Log>().debug(kTag, method ? "headers is not table type" : "method can not be nil");
                       return {};
                     }
                     const ReplayProtection made = general_prevent_replay_request(
                         *method, query.value_or(""), Header::over(headers), body);
                     return {made.signature, made.nonce};
                   });
  exports.function(
      "general_prevent_modify_response", [this](const Value& headers, const Value& body) -> Value {
        if (headers.is_table()) return general_prevent_modify_response(Header::over(headers), body);
        use<Log>().debug(kTag,
                         "header is not right, maybe it nil or not table type, type=", headers.type_name());
        return {};
      });
  exports.function("save_secret", [this](Text client_private, const Value& token, const Value& exchange,
                                         const Value& versions) {
    save_secret(client_private.value_or(""), token, exchange, versions);
  });
  exports.function("get_secret", &Signature::get_secret);
  exports.function("get_server_signature_versions", &Signature::get_server_signature_versions);
  exports.function("set_debugable", &Signature::set_debugable);
}

}  // namespace vuvodez
