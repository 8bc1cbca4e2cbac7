// An RC4 keystream of the SDK's own, for a connection that enciphers each direction as one stream running on
// from frame to frame: it works on the caller's bytes where they stand, so a frame costs no call to the host
// and no copy. The bytes it gives are those of any RC4: the peer may use another implementation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vuvodez {

class Rc4Keystream {
 public:
  // The key is taken byte for byte. An Error for an empty key, which RC4 cannot use.
  explicit Rc4Keystream(std::string_view key);

  // Writes the `count` bytes at `in` through the keystream to `out`, which may be `in` itself; the keystream
  // moves on by as many bytes.
  void run(const char* in, char* out, size_t count);
  void run_in_place(char* bytes, size_t count) { run(bytes, bytes, count); }

 private:
  // Each cell holds its byte in a word of its own, which the keystream loop reads and writes faster than a
  // table of bytes.
  std::array<uint32_t, 256> state_;
  uint32_t i_ = 0;
  uint32_t j_ = 0;
};

}  // namespace vuvodez
