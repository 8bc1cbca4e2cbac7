#include "vuvodez/libs/rc4.h"

#include <cstring>
#include <numeric>
#include <utility>

#include "vuvodez/core/error.h"

namespace vuvodez {

Rc4Keystream::Rc4Keystream(std::string_view key) {
  if (key.empty()) throw Error("the RC4 key is empty");
  std::iota(state_.begin(), state_.end(), uint8_t{0});
  uint8_t j = 0;
  for (size_t i = 0; i < state_.size(); ++i) {
    j = static_cast<uint8_t>(j + state_[i] + static_cast<uint8_t>(key[i % key.size()]));
    std::swap(state_[i], state_[j]);
  }
}

void Rc4Keystream::run(const char* in, char* out, size_t count) {
  // The indices live in registers for the whole loop; only the table is memory. Eight bytes of keystream are
  // gathered into a word and applied at once.
  uint8_t* const s = state_.data();
  uint8_t i = i_, j = j_;
  const auto next = [s, &i, &j] {
    i = static_cast<uint8_t>(i + 1);
    const uint8_t si = s[i];
    j = static_cast<uint8_t>(j + si);
    const uint8_t sj = s[j];
    s[i] = sj;
    s[j] = si;
    return s[static_cast<uint8_t>(si + sj)];
  };
  size_t at = 0;
  for (; at + sizeof(uint64_t) <= count; at += sizeof(uint64_t)) {
    uint64_t word = 0;
    std::memcpy(&word, in + at, sizeof word);
    uint8_t key[sizeof(uint64_t)];
    for (uint8_t& byte : key) byte = next();
    uint64_t stream = 0;
    std::memcpy(&stream, key, sizeof stream);
    word ^= stream;
    std::memcpy(out + at, &word, sizeof word);
  }
  for (; at < count; ++at) out[at] = static_cast<char>(static_cast<uint8_t>(in[at]) ^ next());
  i_ = i;
  j_ = j;
}

}  // namespace vuvodez
