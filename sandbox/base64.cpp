/*
 * Wraps OpenSSL's block functions in strings and, before decoding, holds the text to padded Base64
 * without blanks.
 */
#include "sandbox/base64.h"

#include <openssl/evp.h>

#include <algorithm>

#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

const unsigned char* bytes_of(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}
unsigned char* room_of(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

}  // namespace

std::string base64_encode(std::string_view bytes) {
  // Each started group of 3 bytes takes 4 characters: 4 bytes give (4 + 2) / 3 * 4 = 8. The
  // closing zero that EVP_EncodeBlock writes lands on the string's own terminator.
  std::string text((bytes.size() + 2) / 3 * 4, '\0');
  EVP_EncodeBlock(room_of(text), bytes_of(bytes), static_cast<int>(bytes.size()));
  return text;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.empty()) return "";
  const size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  const auto is_digit64 = [](char c) { return is_alnum(c) || c == '+' || c == '/'; };
  if (text.size() % 4 != 0 || !std::all_of(text.begin(), text.end() - padding, is_digit64))
    return std::nullopt;
  std::string bytes(text.size() / 4 * 3, '\0');
  if (EVP_DecodeBlock(room_of(bytes), bytes_of(text), static_cast<int>(text.size())) < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as bytes: "QQ==" fills 3, and cutting 2 leaves "A".
  bytes.resize(bytes.size() - padding);
  return bytes;
}

}  // namespace vuvodez::sandbox
