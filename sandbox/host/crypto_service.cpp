#include "sandbox/host/crypto_service.h"

#include "sandbox/base64.h"
#include "sandbox/crypto.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr size_t kHashKeySize = 8;

// An MD5 context or an RC4 state is a callback, so it is freed with the last Value that holds it.
Callback new_md5_context() {
  return [stream = std::make_shared<Md5Stream>()](std::optional<std::string_view> block) -> Value {
    if (!block) return stream->digest();
    stream->update(*block);
    return {};
  };
}

Callback new_rc4_state(std::string_view key) {
  return [stream = std::make_shared<Rc4Stream>(key)](std::string_view bytes) { return stream->apply(bytes); };
}

}  // namespace

void CryptoService::install() {
  using Bytes = std::string_view;
  const auto define = [this](std::string_view name, auto body) {
    host_.define(concat("crypt.", name), Callback::strict(body));
  };

  define("base64encode", [](Bytes bytes) { return base64_encode(bytes); });
  define("base64decode", [](Bytes text) { return base64_decode(text); });
  define("hexencode", [](Bytes bytes) { return to_hex(bytes); });

  define("sha1", [](Bytes bytes) { return sha1_digest(bytes); });
  define("hmac_sha1", [](Bytes key, Bytes bytes) { return hmac_sha1_digest(key, bytes); });
  define("hashkey", [](Bytes text) { return sha256_digest(text).substr(0, kHashKeySize); });

  define("md5.sum", [](Bytes bytes) { return md5_digest(bytes); });
  define("md5.start_md5c", [] { return new_md5_context(); });
  define("md5.update_md5c", [](const Callback& context, const Value& block) { context(block.or_else("")); });
  define("md5.finish_md5c", [](const Callback& context) { return context(); });

  define("randomkey", [] { return random_bytes(kExchangeKeySize); });
  define("dhexchange", [](Bytes private_key) { return exchange_public_value(private_key); });
  define("dhsecret", [](Bytes peer, Bytes private_key) { return exchange_secret(peer, private_key); });

  define("rc4_key", [](Bytes key) { return new_rc4_state(key); });
  define("rc4_decrypt", [](const Value& bytes, const Callback& state) { return state(bytes); });
  define("rc4_encrypt", [](const Value& bytes, const Callback& state) { return state(bytes); });
}

}  // namespace vuvodez::sandbox
