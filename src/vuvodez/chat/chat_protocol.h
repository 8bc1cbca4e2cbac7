// `vuvodez_chat_protocol`: the compact key/value header of a chat frame. Common keys and values are one byte
// each, from two static tables; every value is text on the wire.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/kept_texts.h"
#include "vuvodez/core/value.h"

namespace vuvodez {
class Exports;
}

namespace vuvodez::chat_protocol {

inline constexpr int StatusSucceed = 0;
inline constexpr int StatusUnknown = 1;
inline constexpr int StatusCanceled = 2;
inline constexpr int StatusBadRequest = 40;
inline constexpr int StatusMethodNotFound = 41;
inline constexpr int StatusCodecNotSupported = 42;
inline constexpr int StatusInternalServerError = 50;

// The static tables, by index from 1; nothing for an index they do not hold.
std::optional<std::string_view> ktt(size_t index);
std::optional<std::string_view> vtt(size_t index);

// The texts that the headers which `decode_header` reads share: those of both static tables, made once, and
// the last few short others, which repeat from frame to frame (destinations, methods).
struct HeaderTexts {
  static constexpr size_t kLongestKept = 32;
  static HeaderTexts make();

  std::array<Value, 11> keys;
  std::array<Value, 6> values;
  KeptTexts<8> recent;
};

// Keys and values are turned into text first. An Error for a header that is no table, a key or value that is
// a table or a callback, and a key of 128 bytes or more, or a value of 16384 bytes or more, that the tables
// do not hold.
std::string encode_header(const Value& header);
// The same chunk appended to `out`; after an Error, `out` holds a part of it.
void encode_header_to(std::string& out, const Value& header);
// A map of texts. An Error for a truncated entry or an unknown static key.
Value decode_header(std::string_view chunk);
Value decode_header(std::string_view chunk, HeaderTexts& texts);

// The code with which a plaintext line rejects the connection: its second word as a number.
int64_t plaintext_code(std::string_view bytes);

// The codec, the static tables and the status codes, by name.
void describe(Exports& exports);

}  // namespace vuvodez::chat_protocol
