#include "sandbox/backend/security_service.h"

#include <cstdlib>

#include "sandbox/base64.h"
#include "sandbox/crypto.h"
#include "sandbox/deployment.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/gzip.h"

namespace vuvodez::sandbox {
namespace {

// The fields of "version:2 signature:... caller:...".
std::map<std::string, std::string> fields_of(const std::string& header) {
  std::map<std::string, std::string> fields;
  for (const std::string& field : split(header, ' ')) {
    const size_t colon = field.find(':');
    if (colon != std::string::npos) fields[field.substr(0, colon)] = field.substr(colon + 1);
  }
  return fields;
}

std::string signed_headers(const Headers& headers, std::optional<std::string> token_header = {}) {
  std::string block;
  for (const auto& [name, value] : headers) {
    if (name.starts_with("ag-") || name == token_header) block += name + ":" + value + "\n";
  }
  return block;
}

std::string signature_of(const std::string& text) { return base64_encode(sha1_digest(text)); }

// Version 1 signs the path with "+" and "%XX" decoded.
std::string decoded_path(const Request& request) {
  const std::string escaped = replace_all(replace_all(request.path, "&", "%26"), "=", "%3D");
  return Request("GET", "http://path/?path=" + escaped).query()["path"].text();
}

}  // namespace

void SecurityService::install() {
  settings_ = sandbox_settings();
  backend_.add_filter(
      [this](const Request& request, const Backend::Handler& next) { return guard(request, next); });
}

void SecurityService::add_player_secret(std::string_view player_token, std::string_view secret) {
  player_keys_[std::string(player_token)] = base64_encode(secret);
}

Response SecurityService::guard(const Request& request, const Backend::Handler& next) const {
  if (request.header("content-encoding") == "gzip") {  // The host compresses after the SDK has signed.
    const std::optional<std::string> body = un_gzip_data(request.body);
    if (!body) return Response::failure(400);
    Request unpacked = request;
    unpacked.headers.erase("content-encoding");
    unpacked.body = *body;
    return guard(unpacked, next);
  }
  if (!replay_signature_holds(request) ||
      !token_signature_holds(request, "tiklo-token", player_key(request)) ||
      !token_signature_holds(request, "mivo-token", settings_.mivo_sign_secret)) {
    return Response::json(map({{"code", kBadSignatureStatus}, {"message", "bad signature"}}),
                          kBadSignatureStatus);
  }
  Response response = next(request);
  if (key_type_) encipher(request, response);
  if (request.header("ag-signback") == "true") sign(request, response);
  return response;
}

std::optional<std::string> SecurityService::player_key(const Request& request) const {
  const auto found = player_keys_.find(request.header("tiklo-token"));
  return found == player_keys_.end() ? std::nullopt : std::optional(found->second);
}

bool SecurityService::token_signature_holds(const Request& request, const std::string& token_header,
                                            const std::optional<std::string>& key) const {
  const std::string header = request.header(token_header + "-signature");
  if (header.empty()) return true;
  if (!key) return false;

  std::map<std::string, std::string> fields = fields_of(header);
  const std::string version = fields["version"];
  if (version != "1" && version != "2" && version != "3") return false;
  return fields["signature"] ==
         signature_of(to_lower(request.method) + (version == "1" ? decoded_path(request) : "") +
                      request.query_text + "\n" + signed_headers(request.headers, token_header) +
                      request.body + "\n" + (version == "3" ? salted(*key, request) : *key));
}

bool SecurityService::replay_signature_holds(const Request& request) const {
  const std::string header = request.header("platform-req-signature");
  return header.empty() || header == "version:2 signature:" +
                                         signature_of(to_lower(request.method) + request.query_text + "\n" +
                                                      signed_headers(request.headers) + request.body + "\n" +
                                                      settings_.prevent_replay_ag_sign_secret);
}

std::string SecurityService::salted(const std::string& key, const Request& request) const {
  const auto valid_time = std::strtoull(request.header("ag-sign-valid-time").c_str(), nullptr, 10);
  std::string salt;
  for (const int divisor : settings_.salt_divisors) salt += key.at(valid_time % divisor);
  for (const int position : settings_.salt_positions) salt += key.at(position);
  return salt + settings_.salt_text + key;
}

// A request without the key that is asked for gets its reply in the clear.
void SecurityService::encipher(const Request& request, Response& response) const {
  const auto key = key_type_ == KeyType::kPlayerSecret ? player_key(request) : settings_.mivo_sign_secret;
  if (!key) return;

  // 66 bytes: mark, format version, masked key type, 3 spare, the random key of 32, 28 spare.
  std::string head = random_bytes(66);
  int masked_type = static_cast<int>(*key_type_);
  for (int bit = 0; bit < 8; ++bit) masked_type ^= (head[11 + bit] & 0x80) >> bit;
  head.replace(0, 3, {1, 1, static_cast<char>(masked_type)});

  response.body = head + Rc4Stream(sha1_digest(*key + head.substr(6, 32))).apply(response.body);
  response.headers["mivo-rpc-info"] = response.headers["content-type"] + "; encrypt=true";
  response.headers["content-type"] = "application/octet-stream";
}

void SecurityService::sign(const Request& request, Response& response) const {
  response.headers["ag-nonce"] = request.header("ag-nonce");
  response.headers["platform-resp-signature"] =
      "version:2 signature:" + signature_of(signed_headers(response.headers) + response.body + "\n" +
                                            settings_.prevent_replay_ag_sign_secret);
}

}  // namespace vuvodez::sandbox
