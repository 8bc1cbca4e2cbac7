#include "vuvodez/libs/rc4.h"

#include <numeric>
#include <utility>

#include "vuvodez/core/error.h"

namespace vuvodez {
namespace {

constexpr uint32_t kByte = 0xFF;

}  // namespace

Rc4Keystream::Rc4Keystream(std::string_view key) {
  if (key.empty()) throw Error("the RC4 key is empty");
  std::iota(state_.begin(), state_.end(), uint32_t{0});
  uint32_t j = 0;
  for (size_t i = 0; i < state_.size(); ++i) {
    j = (j + state_[i] + static_cast<uint8_t>(key[i % key.size()])) & kByte;
    std::swap(state_[i], state_[j]);
  }
}

void Rc4Keystream::run(const char* in, char* out, size_t count) {
  // The indices live in registers for the whole loop; only the table is memory. Two bytes of keystream are
  // made before either is written: a write through `out` may alias the table, which holds back the loads
  // that follow it.
  uint32_t* const s = state_.data();
  uint32_t i = i_, j = j_;
  const auto next = [s, &i, &j] {
    i = (i + 1) & kByte;
    const uint32_t si = s[i];
    j = (j + si) & kByte;
    const uint32_t sj = s[j];
    s[i] = sj;
    s[j] = si;
    return s[(si + sj) & kByte];
  };
  const auto put = [in, out](size_t at, uint32_t key) {
    out[at] = static_cast<char>(static_cast<uint8_t>(in[at]) ^ key);
  };
  size_t at = 0;
  for (; at + 2 <= count; at += 2) {
    const uint32_t first = next();
    const uint32_t second = next();
    put(at, first);
    put(at + 1, second);
  }
  if (at < count) put(at, next());
  i_ = i;
  j_ = j;
}

}  // namespace vuvodez
