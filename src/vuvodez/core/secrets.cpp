#include "vuvodez/core/secrets.h"

#include <algorithm>
#include <vector>

#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

// Names are compared in lower case, without "_" and "-".
constexpr std::string_view kSecretEndings[] = {"token",  "tokens",   "secret",     "secretkey", "password",
                                               "ticket", "authcode", "privatekey", "private"};
constexpr std::string_view kSecretNames[] = {"st", "authorization", "cookie", "setcookie"};

bool is_name_byte(char c) { return is_alnum(c) || c == '_' || c == '-'; }

// The name that ends just before `end`.
std::string_view name_before(std::string_view text, size_t end) {
  size_t start = end;
  while (start > 0 && is_name_byte(text[start - 1])) --start;
  return text.substr(start, end - start);
}

struct Span {
  size_t start;
  size_t end;
};

// The secret that the "=" or ":" at `mark` introduces, if it does.
std::optional<Span> secret_after(std::string_view text, size_t mark) {
  if (text[mark] == '=') {
    if (!is_secret_name(name_before(text, mark))) return std::nullopt;
    return Span{mark + 1, std::min(text.find_first_of("&#; \n", mark), text.size())};
  }
  // JSON, whose quotes are escaped when it is itself a text inside JSON.
  constexpr std::string_view kQuoting = "\\\" ";
  if (mark == 0 || text[mark - 1] != '"') return std::nullopt;
  const size_t name_end = text.find_last_not_of(kQuoting, mark - 1) + 1;
  const size_t start = text.find_first_not_of(kQuoting, mark + 1);
  if (start == text.npos || !is_secret_name(name_before(text, name_end))) return std::nullopt;
  const std::string_view opening = text.substr(mark, start - mark);
  if (std::count(opening.begin(), opening.end(), '"') != 1) return std::nullopt;
  return Span{start, std::min(text.find('"', start), text.size())};
}

Value mask_text(const Value& value) {
  const std::string_view text = value.view();
  std::string out;
  size_t copied = 0;
  for (size_t mark = 0; mark < text.size(); ++mark) {
    if (text[mark] != '=' && text[mark] != ':') continue;
    const auto secret = secret_after(text, mark);
    if (!secret || secret->start == secret->end) continue;
    out.append(text.substr(copied, secret->start - copied)).append(kMask);
    copied = secret->end;
    mark = secret->end - 1;
  }
  if (copied == 0) return value;
  out += text.substr(copied);
  return out;
}

// `open` holds the tables being copied, so that a cycle is cut instead of repeated.
Value mask_below(const Value& value, std::vector<const void*>& open) {
  if (value.is_text()) return mask_text(value);
  if (!value.is_table()) return value.is_callback() ? Value() : value;
  if (open.size() >= kMaxDepth || std::find(open.begin(), open.end(), value.identity()) != open.end())
    return {};
  open.push_back(value.identity());
  Value copy = value.is_list() ? list() : map();
  if (value.is_list()) {
    for (const Value& item : value.items()) copy.push(mask_below(item, open));
  } else {
    for (const auto& [key, field] : value.entries()) {
      const bool hide = is_secret_name(key.view()) && !field.is_bool() && !field.is_callback() && field != "";
      copy.put(key, hide ? Value(kMask) : mask_below(field, open));
    }
  }
  open.pop_back();
  return copy;
}

}  // namespace

bool is_secret_name(std::string_view name) {
  std::string plain = to_lower(name);
  std::erase_if(plain, [](char c) { return c == '_' || c == '-'; });
  const auto is_ending = [&plain](std::string_view ending) { return plain.ends_with(ending); };
  return std::any_of(std::begin(kSecretEndings), std::end(kSecretEndings), is_ending) ||
         std::find(std::begin(kSecretNames), std::end(kSecretNames), plain) != std::end(kSecretNames);
}

Value mask_secrets(const Value& value) {
  std::vector<const void*> open;
  return mask_below(value, open);
}

Value without_secrets(const Value& record) {
  const Value copy = mask_secrets(record.is_table() ? record : map());
  for (const Value::Entry& field : copy.entries()) {
    if (field.value == kMask) copy.put(field.key, {});
  }
  return copy;
}

}  // namespace vuvodez
