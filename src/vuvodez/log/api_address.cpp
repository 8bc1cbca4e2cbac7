#include "vuvodez/log/api_address.h"

#include <cstddef>

#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

constexpr size_t kNone = std::string_view::npos;

bool is_domain_byte(char c) { return is_alnum(c) || c == '-' || c == '.'; }

// Whether a run of domain bytes is something followed by ".label.label", the last without a hyphen. No later
// start in the run can match where the whole run does not, so the run's start is the earliest.
bool is_domain(std::string_view run) {
  const size_t last_dot = run.rfind('.');
  if (last_dot == kNone || last_dot + 1 == run.size() || run.find('-', last_dot) != kNone) return false;
  const size_t dot_before = run.substr(0, last_dot).rfind('.');
  return dot_before != kNone && dot_before > 0 && dot_before + 1 < last_dot;
}

}  // namespace

std::optional<ApiAddress> find_api_address(std::string_view url) {
  size_t run_start = 0;
  for (size_t i = 0; i < url.size(); ++i) {
    if (is_domain_byte(url[i])) continue;
    const std::string_view run = url.substr(run_start, i - run_start);
    run_start = i + 1;
    if (url[i] != '/' || !is_domain(run)) continue;
    const std::string_view rest = url.substr(run_start);
    return ApiAddress{run, rest.substr(0, rest.find_first_of("?#"))};
  }
  return std::nullopt;
}

}  // namespace vuvodez
