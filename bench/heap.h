// What this thread has taken from operator new, which the benchmark program replaces.
#pragma once

#include <cstdint>

namespace vuvodez::bench {

int64_t allocation_count();
int64_t bytes_in_use();
// The most bytes in use since the last reset.
int64_t peak_bytes_in_use();
void reset_peak_bytes();

}  // namespace vuvodez::bench
