// The host's cryptographic primitives, which it defines under "crypt.<name>". Digests, keys and secrets are
// raw bytes. A primitive that is missing or fails gives "", or nothing where the result is optional.
// MD5 is in md5.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class Crypt final : public Module {
 public:
  using Module::Module;

  std::string base64encode(std::string_view bytes) const;
  // Nothing for a text that is not base64.
  std::optional<std::string> base64decode(std::string_view text) const;
  // The same for a text that is already a Value, which passes to the host as it is: "" or nil on failure, and
  // for anything but a text.
  Value base64encode_value(const Value& bytes) const;
  Value base64decode_value(const Value& text) const;
  std::string hexencode(std::string_view bytes) const;
  // The same for bytes that are already a Value, which passes to the host as it is: the host's text, or "".
  Value hexencode_value(const Value& bytes) const;

  std::string sha1(std::string_view bytes) const;
  std::string hmac_sha1(std::string_view key, std::string_view bytes) const;
  // A short digest that makes an id of a text.
  std::string hashkey(std::string_view text) const;
  // The same as a Value, for a text that is already one: the host's bytes, or "".
  Value hashkey_value(const Value& text) const;

  // A fresh key from a secure source: a nonce, or the private key of an exchange.
  std::string randomkey() const;
  // The public value of a private key.
  std::string dhexchange(std::string_view private_key) const;
  // The secret shared with the peer; nothing when its public value is malformed.
  std::optional<std::string> dhsecret(std::string_view peer_public, std::string_view private_key) const;

  // A running RC4 state, which `rc4_run` carries on from call to call; nil when the host has none.
  Value rc4_key(std::string_view key) const;
  // The bytes through the state's keystream, which moves on by as many bytes.
  std::optional<std::string> rc4_run(const Value& state, std::string_view bytes) const;
  // Deciphers from the start of the key's stream.
  std::optional<std::string> rc4_decrypt(std::string_view bytes, std::string_view key) const;
  // Enciphers from the start of the key's stream.
  std::optional<std::string> rc4_encrypt(std::string_view bytes, std::string_view key) const;

  // Any primitive by its name below "crypt.": its first result, or nil.
  Value call(std::string_view name, Args args = {}) const;

 private:
  // The host's entry of a primitive, looked up once.
  const Callback& primitive(const Callback*& entry, std::string_view name) const;
  Value call(const Callback& primitive, Args args) const;

  // A fresh key state for each call, so each starts at the beginning of the stream.
  std::optional<std::string> rc4(std::string_view primitive, std::string_view bytes,
                                 std::string_view key) const;

  mutable const Callback* base64encode_ = nullptr;
  mutable const Callback* base64decode_ = nullptr;
  mutable const Callback* hexencode_ = nullptr;
  mutable const Callback* hashkey_ = nullptr;
  mutable const Callback* rc4_decrypt_ = nullptr;
};

}  // namespace vuvodez
