#include "vuvodez/log/jf/held_events.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "vuvodez/libs/gzip.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vuvodez {
namespace {

// Large enough for the fixed cost of packing a block to spread over many events, small enough that the open
// block and a block whose oldest events were dropped cost little.
constexpr size_t kBlockBytes = 16 * 1024;
// Events that repeat the one before whole add no bytes to a block, only a piece each: a block ends at this
// many too, so that the pieces of events long dropped do not pile up in the open block.
constexpr size_t kBlockPieces = 1024;
// A window as large as a block, without a wrapper (the bits negative): a block never leaves memory, so it
// needs no checksum.
constexpr int kWindowBits = -14;
// A hash table and buffers in proportion to that window rather than zlib's default, four times as large:
// the compressor lives as long as the queue, and each block begins by clearing its table.
constexpr int kMemoryLevel = 6;
// zlib's fastest: blocks are packed while events are committed, at start-up too, and a higher level saves
// only a few more bytes on texts like these.
constexpr int kLevel = 1;

std::optional<std::string> unpacked(std::string_view bytes) {
  ZlibStream stream = ZlibStream::inflate(kWindowBits);
  std::optional<std::string> data = stream.feed(bytes, ZlibStream::Flush::kFinish);
  if (!stream.has_ended()) return std::nullopt;
  return data;
}

uint64_t word_at(std::string_view text, size_t at) {
  uint64_t word = 0;
  std::memcpy(&word, text.data() + at, sizeof word);
  return word;
}

// How many bytes, counted in the order they stand in memory, two words share at their low or high end.
int low_bytes_alike(uint64_t difference) {
  return (std::endian::native == std::endian::little ? std::countr_zero(difference)
                                                     : std::countl_zero(difference)) /
         8;
}
int high_bytes_alike(uint64_t difference) {
  return (std::endian::native == std::endian::little ? std::countl_zero(difference)
                                                     : std::countr_zero(difference)) /
         8;
}

#if defined(__SSE2__)
// A bit for each of the sixteen bytes at these two places, in the order they stand in memory, set where they
// differ.
unsigned bytes_unlike(const char* a, const char* b) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
}
#endif

// How many first bytes the two texts share, sixteen or eight at a time: events are mostly alike.
size_t shared_front(std::string_view a, std::string_view b) {
  const size_t most = std::min(a.size(), b.size());
  size_t at = 0;
#if defined(__SSE2__)
  for (; at + 16 <= most; at += 16) {
    if (const unsigned unlike = bytes_unlike(a.data() + at, b.data() + at))
      return at + static_cast<size_t>(std::countr_zero(unlike));
  }
#endif
  for (; at + 8 <= most; at += 8) {
    if (const uint64_t difference = word_at(a, at) ^ word_at(b, at))
      return at + static_cast<size_t>(low_bytes_alike(difference));
  }
  while (at < most && a[at] == b[at]) ++at;
  return at;
}

// How many last bytes the two texts share, sixteen or eight at a time.
size_t shared_back(std::string_view a, std::string_view b) {
  const size_t most = std::min(a.size(), b.size());
  size_t at = 0;
#if defined(__SSE2__)
  constexpr int kUnusedBits = 16;  // Of the mask's 32 bits, above its sixteen.
  for (; at + 16 <= most; at += 16) {
    if (const unsigned unlike = bytes_unlike(a.data() + a.size() - at - 16, b.data() + b.size() - at - 16))
      return at + static_cast<size_t>(std::countl_zero(unlike) - kUnusedBits);
  }
#endif
  for (; at + 8 <= most; at += 8) {
    if (const uint64_t difference = word_at(a, a.size() - at - 8) ^ word_at(b, b.size() - at - 8))
      return at + static_cast<size_t>(high_bytes_alike(difference));
  }
  while (at < most && a[a.size() - at - 1] == b[b.size() - at - 1]) ++at;
  return at;
}

}  // namespace

bool HeldEvents::push(std::string_view event) {
  std::string text(event);
  return push_taking(text);
}

bool HeldEvents::push_taking(std::string& event) {
  const std::string_view text = event;
  Piece piece{.size = static_cast<uint32_t>(text.size())};
  if (!open_.pieces.empty()) {
    piece.front = static_cast<uint32_t>(shared_front(last_, text));
    piece.back = static_cast<uint32_t>(
        shared_back(std::string_view(last_).substr(piece.front), text.substr(piece.front)));
  }
  open_.bytes.append(text.substr(piece.front, piece.size - piece.front - piece.back));
  open_.pieces.push_back(piece);
  bytes_ += text.size();
  last_.swap(event);
  const bool fits = bytes_ <= byte_limit_;
  while (bytes_ > byte_limit_) drop_oldest();
  if (open_.bytes.size() >= kBlockBytes || open_.pieces.size() >= kBlockPieces) pack_open_block();
  return fits;
}

// The oldest events stay in their block, which the events after them are read against, until the whole
// block goes.
void HeldEvents::drop_oldest() {
  Block& oldest = packed_.empty() ? open_ : packed_.front();
  bytes_ -= oldest.pieces[oldest.dropped++].size;
  if (oldest.dropped < oldest.pieces.size()) return;
  if (packed_.empty()) {
    open_.bytes.clear();
    open_.pieces.clear();
    open_.dropped = 0;
  } else {
    packed_.pop_front();
  }
}

void HeldEvents::pack_open_block() {
  Block block = std::exchange(open_, {});
  if (packer_) {
    packer_->reset();
  } else {
    packer_ = ZlibStream::deflate(kLevel, kWindowBits, kMemoryLevel);
  }
  if (std::optional<std::string> packed = packer_->feed(block.bytes, ZlibStream::Flush::kFinish)) {
    block.bytes = std::move(*packed);
    block.is_packed = true;
  }
  block.bytes.shrink_to_fit();
  block.pieces.shrink_to_fit();
  packed_.push_back(std::move(block));
}

size_t HeldEvents::bytes_in_memory() const {
  const auto of = [](const Block& block) {
    return block.bytes.capacity() + block.pieces.capacity() * sizeof(Piece);
  };
  size_t bytes = of(open_) + last_.capacity();
  for (const Block& block : packed_) bytes += of(block);
  return bytes;
}

std::vector<std::string> HeldEvents::take() {
  // Every event of an initialised adapter asks, and a new queue would cost it an allocation.
  if (packed_.empty() && open_.pieces.empty()) return {};
  std::vector<std::string> events;
  const auto split = [&events](std::string_view bytes, const Block& block) {
    std::string before;
    for (size_t i = 0; i < block.pieces.size(); ++i) {
      const Piece& piece = block.pieces[i];
      const size_t own = piece.size - piece.front - piece.back;
      std::string event;
      event.reserve(piece.size);
      event.append(before, 0, piece.front);
      event.append(bytes.substr(0, own));
      event.append(before, before.size() - piece.back, piece.back);
      bytes.remove_prefix(own);
      if (i >= block.dropped) events.push_back(event);
      before = std::move(event);
    }
  };
  for (const Block& block : std::exchange(packed_, {})) {
    if (!block.is_packed) {
      split(block.bytes, block);
    } else if (const std::optional<std::string> bytes = unpacked(block.bytes)) {
      split(*bytes, block);
    }
  }
  split(open_.bytes, open_);
  open_ = {};
  last_ = {};
  bytes_ = 0;
  return events;
}

}  // namespace vuvodez
