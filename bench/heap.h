// What this thread has taken from operator new, which the benchmark program replaces.
#pragma once

#include <cstdint>

namespace vuvodez::bench {

int64_t allocation_count();
int64_t bytes_in_use();

}  // namespace vuvodez::bench
