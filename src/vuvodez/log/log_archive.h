// What both ways of uploading a zipped client log share.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "vuvodez/core/value.h"

namespace vuvodez {

class Sdk;

inline constexpr std::string_view kLogCollectorService = "log-collector";
inline constexpr double kMebibyte = 1024 * 1024;

struct LogArchive {
  Value bytes;          // A text, unless the file is refused.
  std::string refusal;  // Why it is.
};

// Takes a readable file whose full path ends in ".zip" and that is no larger than the limit. `note` gets a
// log line about its size.
LogArchive read_log_archive(Sdk& sdk, std::string_view path, double max_size,
                            const std::function<void(const std::string&)>& note);

}  // namespace vuvodez
