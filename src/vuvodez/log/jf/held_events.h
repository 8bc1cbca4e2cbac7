// The events that the analytics adapter holds back until its initialisation: in order, within a bound on
// their encoded bytes, the oldest dropped first. They are kept compressed in blocks, so that a full queue
// takes a fraction of its bound in memory.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "vuvodez/libs/gzip.h"

namespace vuvodez {

class HeldEvents {
 public:
  explicit HeldEvents(size_t byte_limit) : byte_limit_(byte_limit) {}

  // Adds the newest event. False when older events, or this one, had to go to stay within the bound.
  bool push(const std::string& event);
  // Every event held, oldest first, as it was pushed; the queue is empty afterwards.
  std::vector<std::string> take();

 private:
  struct Block {
    std::string bytes;
    // The size of each event, oldest first.
    std::vector<uint32_t> sizes;
    // How many of the oldest events no longer count.
    size_t dropped = 0;
    bool is_packed = false;
  };

  void drop_oldest();
  void pack_open_block();

  size_t byte_limit_;
  // Of the events that count.
  size_t bytes_ = 0;
  std::deque<Block> packed_;
  // The newest events, as they are.
  Block open_;
  // One compressor for every block, made at the first: making one costs more than packing a block.
  std::optional<ZlibStream> packer_;
};

}  // namespace vuvodez
