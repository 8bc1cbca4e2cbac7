// The direct RC4 functions spare loading OpenSSL's legacy provider.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "sandbox/crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/rc4.h>

#include "vuvodez/core/error.h"

namespace vuvodez::sandbox {
namespace {

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

// An empty view may hold a null pointer; OpenSSL then gets the address of a literal instead, with
// a length of 0.
const unsigned char* in(std::string_view bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.empty() ? "" : bytes.data());
}

// The string must already have its full size, because OpenSSL writes through this pointer and
// cannot grow it.
unsigned char* out(std::string& bytes) { return reinterpret_cast<unsigned char*>(bytes.data()); }

// Sizes the buffer by the digest kind: 16 bytes for MD5, 20 for SHA-1, 32 for SHA-256.
std::string room_for(const EVP_MD* kind) { return std::string(EVP_MD_get_size(kind), '\0'); }

std::string digest_of(const EVP_MD* kind, std::string_view bytes) {
  std::string digest = room_for(kind);
  require(EVP_Digest(in(bytes), bytes.size(), out(digest), nullptr, kind, nullptr) == 1, "digest failed");
  return digest;
}

// Holds null when OpenSSL turns the bytes down, as it does for any length but 32, so callers test
// the key before using it.
Key private_key_from(std::string_view bytes) {
  return {EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, in(bytes), bytes.size()), EVP_PKEY_free};
}

}  // namespace

std::string md5_digest(std::string_view bytes) { return digest_of(EVP_md5(), bytes); }
std::string sha1_digest(std::string_view bytes) { return digest_of(EVP_sha1(), bytes); }
std::string sha256_digest(std::string_view bytes) { return digest_of(EVP_sha256(), bytes); }

std::string hmac_sha1_digest(std::string_view key, std::string_view bytes) {
  std::string digest = room_for(EVP_sha1());
  require(
      HMAC(EVP_sha1(), in(key), static_cast<int>(key.size()), in(bytes), bytes.size(), out(digest), nullptr),
      "HMAC failed");
  return digest;
}

struct Md5Stream::Context {
  DigestContext digest{EVP_MD_CTX_new(), EVP_MD_CTX_free};
};

Md5Stream::Md5Stream() : context_(std::make_unique<Context>()) {
  require(EVP_DigestInit(context_->digest.get(), EVP_md5()) == 1, "MD5 is not available");
}

// Defined here, where Context is complete, because the `unique_ptr` cannot delete an incomplete
// type.
Md5Stream::~Md5Stream() = default;

void Md5Stream::update(std::string_view bytes) {
  EVP_DigestUpdate(context_->digest.get(), in(bytes), bytes.size());
}

// Finalising ends a context, so a copy is finalised and the stream itself can go on. After
// update("a"), digest(), update("b"), the next digest() is the MD5 of "ab".
std::string Md5Stream::digest() const {
  const Context copy;
  std::string digest = room_for(EVP_md5());
  EVP_MD_CTX_copy(copy.digest.get(), context_->digest.get());
  EVP_DigestFinal(copy.digest.get(), out(digest), nullptr);
  return digest;
}

struct Rc4Stream::State {
  RC4_KEY key;
};

Rc4Stream::Rc4Stream(std::string_view key) : state_(std::make_unique<State>()) {
  // The key schedule cycles through the key's bytes and so needs at least one.
  require(!key.empty(), "the RC4 key is empty");
  RC4_set_key(&state_->key, static_cast<int>(key.size()), in(key));
}

Rc4Stream::~Rc4Stream() = default;

// The key stream moves on by one byte for each byte given, across calls: 3 bytes and then 5 come
// out as 8 at once would. Both ends must therefore process the same bytes in the same order, each
// with its own stream.
std::string Rc4Stream::apply(std::string_view bytes) {
  std::string result(bytes.size(), '\0');
  RC4(&state_->key, bytes.size(), in(bytes), out(result));
  return result;
}

std::string random_bytes(size_t count) {
  std::string bytes(count, '\0');
  require(RAND_bytes(out(bytes), static_cast<int>(count)) == 1, "no secure random source");
  return bytes;
}

std::optional<std::string> exchange_public_value(std::string_view private_key) {
  const Key key = private_key_from(private_key);
  std::string value(kExchangeKeySize, '\0');
  size_t size = value.size();
  // `size` goes in as the room in `value` and comes back as the length written.
  if (!key || EVP_PKEY_get_raw_public_key(key.get(), out(value), &size) != 1) return std::nullopt;
  return value;
}

std::optional<std::string> exchange_secret(std::string_view peer_public, std::string_view private_key) {
  const Key own = private_key_from(private_key);
  const Key peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, in(peer_public), peer_public.size()),
                 EVP_PKEY_free);
  if (!own || !peer) return std::nullopt;

  const KeyContext context(EVP_PKEY_CTX_new(own.get(), nullptr), EVP_PKEY_CTX_free);
  std::string secret(kExchangeKeySize, '\0');
  size_t size = secret.size();
  // The order is fixed: init, then the peer, then derive. Derivation can fail even for a peer
  // value of the right size, since OpenSSL refuses one that leads to an all-zero secret.
  if (EVP_PKEY_derive_init(context.get()) != 1 || EVP_PKEY_derive_set_peer(context.get(), peer.get()) != 1 ||
      EVP_PKEY_derive(context.get(), out(secret), &size) != 1) {
    return std::nullopt;
  }
  return secret;
}

}  // namespace vuvodez::sandbox
