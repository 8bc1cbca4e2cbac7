// What this thread has taken from operator new, which the benchmark program replaces.
#pragma once

#include <cstdint>

namespace vuvodez::bench {

int64_t allocation_count();
int64_t bytes_in_use();
// The most bytes in use since the last reset.
int64_t peak_bytes_in_use();
void reset_peak_bytes();

// Settles the allocator as a game's does once it has run a while: memory that work frees stays with the
// process for the next work, rather than going back to the system and faulting in again, as it would in a
// small program whose heap shrinks after every round of a benchmark.
void settle_heap();

}  // namespace vuvodez::bench
