#include "bench/heap.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {

thread_local int64_t allocations = 0;
thread_local int64_t bytes = 0;
thread_local int64_t peak = 0;

}  // namespace

void* operator new(size_t size) {
  void* block = std::malloc(size);
  if (!block) throw std::bad_alloc();
  ++allocations;
  bytes += static_cast<int64_t>(malloc_usable_size(block));
  if (bytes > peak) peak = bytes;
  return block;
}

void operator delete(void* block) noexcept {
  bytes -= static_cast<int64_t>(malloc_usable_size(block));
  std::free(block);
}

void operator delete(void* block, size_t) noexcept { operator delete(block); }

namespace vuvodez::bench {

int64_t allocation_count() { return allocations; }
int64_t bytes_in_use() { return bytes; }
int64_t peak_bytes_in_use() { return peak; }
void reset_peak_bytes() { peak = bytes; }

void settle_heap() {
  // The thresholds to which the allocator raises its own as it frees large blocks; set, they stay there.
  constexpr int kLargestHeapBlock = 32 << 20, kKeptTop = 2 * kLargestHeapBlock;
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  mallopt(M_TRIM_THRESHOLD, kKeptTop);
}

}  // namespace vuvodez::bench
