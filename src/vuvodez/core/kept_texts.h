// The texts of the last few names that a caller hands on as values again and again (operation codes, channel
// names), kept so that each call adds no copy of them; and the room of a buffer that is written again and
// again.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "vuvodez/core/value.h"

namespace vuvodez {

template <size_t kCount>
class KeptTexts {
 public:
  // A text value of `text`; a new one replaces the oldest kept.
  const Value& get(std::string_view text) {
    for (const Value& kept : kept_) {
      if (kept.is_text() && kept.view() == text) return kept;
    }
    Value& slot = kept_[next_++ % kCount];
    slot = Value(text);
    return slot;
  }

 private:
  std::array<Value, kCount> kept_;
  size_t next_ = 0;
};

// A buffer that is written again and again keeps its room from one text to the next, unless a rare large
// text has made it large.
inline void keep_usual_room(std::string& buffer) {
  constexpr size_t kUsualRoom = 4096;
  if (buffer.capacity() > kUsualRoom) std::string().swap(buffer);
}

}  // namespace vuvodez
