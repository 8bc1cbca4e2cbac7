#include "vuvodez/libs/public_suffix.h"

#include <algorithm>
#include <iterator>

#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

// Sorted bytewise at build time; "*.x" and "!y.x" are the list's wildcard and exception rules.
constexpr std::string_view kRules[] = {
#include "vuvodez/libs/public_suffix_rules.inc"
};

bool is_listed(std::string_view rule) {
  return std::binary_search(std::begin(kRules), std::end(kRules), rule);
}

std::string_view parent_of(std::string_view name) {
  const size_t dot = name.find('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

// The length of the public suffix at the end of a lower-case name whose labels are all non-empty. The longest
// matching rule wins and an exception beats the wildcard that it is an exception to; a name that no rule
// lists ends in a suffix of its last label.
size_t suffix_length(std::string_view name) {
  for (std::string_view tail = name; !tail.empty(); tail = parent_of(tail)) {
    const std::string_view parent = parent_of(tail);
    if (is_listed(concat("!", tail))) return parent.size();
    if (is_listed(tail) || (!parent.empty() && is_listed(concat("*.", parent)))) return tail.size();
  }
  return name.size() - (name.rfind('.') + 1);
}

// The name in lower case without a trailing dot; nothing when it is empty or has an empty label.
std::optional<std::string> normal_host(std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  if (host.empty() || host.starts_with('.') || host.ends_with('.') || contains_text(host, "..")) {
    return std::nullopt;
  }
  return to_lower(host);
}

}  // namespace

bool is_public_suffix(std::string_view host) {
  const std::optional<std::string> name = normal_host(host);
  return name && suffix_length(*name) == name->size();
}

std::optional<std::string> registrable_domain(std::string_view host) {
  const std::optional<std::string> name = normal_host(host);
  if (!name) return std::nullopt;
  const size_t suffix = suffix_length(*name);
  if (suffix == name->size()) return std::nullopt;
  const size_t label_end = name->size() - suffix - 1;  // The dot before the suffix.
  return name->substr(name->rfind('.', label_end - 1) + 1);
}

}  // namespace vuvodez
