#include "vuvodez/libs/crypt.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

std::optional<std::string> bytes_of(const Value& result) {
  if (!result.is_text()) return std::nullopt;
  return result.text();
}

}  // namespace

std::string Crypt::base64encode(std::string_view bytes) const { return base64encode_value(bytes).text(); }

std::optional<std::string> Crypt::base64decode(std::string_view text) const {
  return bytes_of(base64decode_value(text));
}

Value Crypt::base64encode_value(const Value& bytes) const {
  if (!bytes.has_text()) return "";
  const Value text = call(primitive(base64encode_, "base64encode"), {bytes});
  return text.is_text() ? text : "";
}

Value Crypt::base64decode_value(const Value& text) const {
  if (!text.is_text()) return {};
  const Value bytes = call(primitive(base64decode_, "base64decode"), {text});
  return bytes.is_text() ? bytes : Value();
}

const Callback& Crypt::primitive(const Callback*& entry, std::string_view name) const {
  if (!entry) entry = &host().function(concat("crypt.", name));
  return *entry;
}

std::string Crypt::hexencode(std::string_view bytes) const { return hexencode_value(bytes).text(); }

Value Crypt::hexencode_value(const Value& bytes) const {
  const Value text = call(primitive(hexencode_, "hexencode"), {bytes.is_text() ? bytes : Value("")});
  return text.is_text() ? text : "";
}

std::string Crypt::sha1(std::string_view bytes) const { return call("sha1", {bytes}).text(); }

std::string Crypt::hmac_sha1(std::string_view key, std::string_view bytes) const {
  return call("hmac_sha1", {key, bytes}).text();
}

std::string Crypt::hashkey(std::string_view text) const { return hashkey_value(text).text(); }

Value Crypt::hashkey_value(const Value& text) const {
  const Value key = call(primitive(hashkey_, "hashkey"), {text.is_text() ? text : Value("")});
  return key.is_text() ? key : "";
}

std::string Crypt::randomkey() const { return call("randomkey").text(); }

std::string Crypt::dhexchange(std::string_view private_key) const {
  return call("dhexchange", {private_key}).text();
}

std::optional<std::string> Crypt::dhsecret(std::string_view peer_public, std::string_view private_key) const {
  return bytes_of(call("dhsecret", {peer_public, private_key}));
}

Value Crypt::rc4_key(std::string_view key) const { return call("rc4_key", {key}); }

std::optional<std::string> Crypt::rc4_run(const Value& state, std::string_view bytes) const {
  if (state.is_nil()) return std::nullopt;
  return bytes_of(call(primitive(rc4_decrypt_, "rc4_decrypt"), {bytes, state}));
}

std::optional<std::string> Crypt::rc4_decrypt(std::string_view bytes, std::string_view key) const {
  return rc4("rc4_decrypt", bytes, key);
}

std::optional<std::string> Crypt::rc4_encrypt(std::string_view bytes, std::string_view key) const {
  return rc4("rc4_encrypt", bytes, key);
}

std::optional<std::string> Crypt::rc4(std::string_view primitive, std::string_view bytes,
                                      std::string_view key) const {
  const Value state = call("rc4_key", {key});
  if (state.is_nil()) return std::nullopt;
  return bytes_of(call(primitive, {bytes, state}));
}

Value Crypt::call(std::string_view name, Args args) const {
  try {
    return host().function(concat("crypt.", name)).apply(args).first();
  } catch (const Error&) {
    return {};  // Some hosts raise on malformed input, which usually comes from a peer.
  }
}

Value Crypt::call(const Callback& primitive, Args args) const {
  try {
    return primitive.apply(args).first();
  } catch (const Error&) {
    return {};
  }
}

}  // namespace vuvodez
