// Digests, the stream cipher and the key exchange of the sandbox's host and backend, on OpenSSL. Everything
// is raw bytes. The exchange ("dh1" on the wire) is X25519.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vuvodez::sandbox {

std::string md5_digest(std::string_view bytes);
std::string sha1_digest(std::string_view bytes);
std::string sha256_digest(std::string_view bytes);
std::string hmac_sha1_digest(std::string_view key, std::string_view bytes);

class Md5Stream {
 public:
  Md5Stream();
  ~Md5Stream();

  void update(std::string_view bytes);
  // Of everything so far.
  std::string digest() const;

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// RC4 from the first byte of its key stream. The key must not be empty.
class Rc4Stream {
 public:
  explicit Rc4Stream(std::string_view key);
  ~Rc4Stream();

  // Enciphers and deciphers alike.
  std::string apply(std::string_view bytes);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::string random_bytes(size_t count);

// Any bytes of this size are a private key.
inline constexpr size_t kExchangeKeySize = 32;
// Both give nothing for a malformed key.
std::optional<std::string> exchange_public_value(std::string_view private_key);
std::optional<std::string> exchange_secret(std::string_view peer_public, std::string_view private_key);

}  // namespace vuvodez::sandbox
