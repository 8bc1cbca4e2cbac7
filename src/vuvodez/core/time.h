// The unit of every delay and time-out: seconds, fractions allowed. Any std::chrono duration converts to it.
#pragma once

#include <chrono>

namespace vuvodez {

using Seconds = std::chrono::duration<double>;
using namespace std::chrono_literals;  // NOLINT: delays read as 2s and 500ms throughout the SDK.

}  // namespace vuvodez
