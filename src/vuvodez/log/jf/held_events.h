// The events that the analytics adapter holds back until its initialisation: in order, within a bound on
// their encoded bytes, the oldest dropped first. Each event is kept as what it does not share with the one
// before it, and the blocks of those pieces are compressed, so that a full queue takes a fraction of its
// bound in memory.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/libs/gzip.h"

namespace vuvodez {

class HeldEvents {
 public:
  explicit HeldEvents(size_t byte_limit) : byte_limit_(byte_limit) {}

  // Adds the newest event. False when older events, or this one, had to go to stay within the bound.
  bool push(std::string_view event);
  // The same, taking the event's text: `event` is left with the bytes of an earlier one, whose room serves
  // the next, so that a caller who writes each event in one string copies none.
  bool push_taking(std::string& event);
  // Every event held, oldest first, as it was pushed; the queue is empty afterwards.
  std::vector<std::string> take();
  // What the queue keeps in memory for its events, which stays a fraction of the bound.
  size_t bytes_in_memory() const;

 private:
  // One event: its size, and how many of its first and of its last bytes it shares with the event before it
  // in its block; the bytes between are in the block. The first event of a block shares nothing, so that
  // each block reads alone.
  struct Piece {
    uint32_t size = 0;
    uint32_t front = 0;
    uint32_t back = 0;
  };
  struct Block {
    std::string bytes;
    std::vector<Piece> pieces;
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
  // The newest events.
  Block open_;
  // The newest event as it was pushed, which the next one is compared with.
  std::string last_;
  // One compressor for every block, made at the first: making one costs more than packing a block.
  std::optional<ZlibStream> packer_;
};

}  // namespace vuvodez
