#include "vuvodez/log/jf/held_events.h"

#include <optional>
#include <string_view>
#include <utility>

#include "vuvodez/libs/gzip.h"

namespace vuvodez {
namespace {

// Large enough for events that repeat each other to compress well and for the fixed cost of packing a block
// to spread over many events, small enough that the open block and a block whose oldest events were dropped
// cost little.
constexpr size_t kBlockBytes = 16 * 1024;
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

}  // namespace

bool HeldEvents::push(const std::string& event) {
  open_.bytes += event;
  open_.sizes.push_back(static_cast<uint32_t>(event.size()));
  bytes_ += event.size();
  const bool fits = bytes_ <= byte_limit_;
  while (bytes_ > byte_limit_) drop_oldest();
  if (open_.bytes.size() >= kBlockBytes) pack_open_block();
  return fits;
}

void HeldEvents::drop_oldest() {
  if (packed_.empty()) {
    bytes_ -= open_.sizes.front();
    open_.bytes.erase(0, open_.sizes.front());
    open_.sizes.erase(open_.sizes.begin());
    return;
  }
  Block& oldest = packed_.front();
  bytes_ -= oldest.sizes[oldest.dropped++];
  if (oldest.dropped == oldest.sizes.size()) packed_.pop_front();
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
  block.sizes.shrink_to_fit();
  packed_.push_back(std::move(block));
}

std::vector<std::string> HeldEvents::take() {
  // Every event of an initialised adapter asks, and a new queue would cost it an allocation.
  if (packed_.empty() && open_.sizes.empty()) return {};
  std::vector<std::string> events;
  const auto split = [&events](std::string_view bytes, const Block& block) {
    for (size_t i = 0; i < block.sizes.size(); ++i) {
      if (i >= block.dropped) events.emplace_back(bytes.substr(0, block.sizes[i]));
      bytes.remove_prefix(block.sizes[i]);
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
  bytes_ = 0;
  return events;
}

}  // namespace vuvodez
