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

using PublicNames = std::initializer_list<std::string_view>;

bool is_public(const Value& key, const PublicNames* public_names) {
  return key.is_text() &&
         std::find(public_names->begin(), public_names->end(), key.view()) != public_names->end();
}

// `open` holds the tables being copied, so that a cycle is cut instead of repeated. With `public_names`, a
// text shows only when `shows` says that it stands under one of them.
Value mask_below(const Value& value, std::vector<const void*>& open,
                 const PublicNames* public_names = nullptr, bool shows = false) {
  if (value.is_text()) return public_names && !shows && value != "" ? Value(kMask) : mask_text(value);
  if (!value.is_table()) return value.is_callback() ? Value() : value;
  if (open.size() >= kMaxDepth || std::find(open.begin(), open.end(), value.identity()) != open.end())
    return {};
  open.push_back(value.identity());
  Value copy = value.is_list() ? list() : map();
  if (value.is_list()) {
    for (const Value& item : value.items()) copy.push(mask_below(item, open, public_names));
  } else {
    for (const auto& [key, field] : value.entries()) {
      const bool hide = is_secret_name(key.view()) && !field.is_bool() && !field.is_callback() && field != "";
      copy.put(key,
               hide ? Value(kMask)
                    : mask_below(field, open, public_names, public_names && is_public(key, public_names)));
    }
  }
  open.pop_back();
  return copy;
}

// The texts of `value` that are secrets: all of them below a secret name, and `value` itself when it is one.
// `open` holds the tables being walked, so that a cycle is cut instead of followed.
void collect_secrets(const Value& value, bool is_secret, std::vector<const void*>& open,
                     std::vector<std::string>& out) {
  if (value.is_text()) {
    if (is_secret && value.view().size() >= HeldSecrets::kShortest) out.emplace_back(value.view());
    return;
  }
  if (!value.is_table() || open.size() >= kMaxDepth ||
      std::find(open.begin(), open.end(), value.identity()) != open.end())
    return;
  open.push_back(value.identity());
  if (value.is_list()) {
    for (const Value& item : value.items()) collect_secrets(item, is_secret, open, out);
  } else {
    for (const auto& [key, field] : value.entries()) {
      collect_secrets(field, is_secret || (key.is_text() && is_secret_name(key.view())), open, out);
    }
  }
  open.pop_back();
}

}  // namespace

void HeldSecrets::hold(std::string_view holder, const Value& value) {
  std::vector<std::string> held;
  std::vector<const void*> open;
  collect_secrets(value, /*is_secret=*/value.is_text(), open, held);
  const auto found = by_holder_.find(holder);
  if (held.empty() && found == by_holder_.end()) return;
  if (held.empty()) {
    by_holder_.erase(found);
  } else {
    by_holder_.insert_or_assign(std::string(holder), std::move(held));
  }
  is_stale_ = true;
}

std::string HeldSecrets::masked(std::string text) const {
  if (is_stale_) {
    values_.clear();
    for (const auto& [name, texts] : by_holder_) values_.insert(values_.end(), texts.begin(), texts.end());
    std::sort(values_.begin(), values_.end(), [](const std::string& a, const std::string& b) {
      return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    values_.erase(std::unique(values_.begin(), values_.end()), values_.end());
    is_stale_ = false;
  }
  for (const std::string& secret : values_) {
    if (text.find(secret) != std::string::npos) text = replace_all(text, secret, kMask);
  }
  return text;
}

bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Kept in memory at each step, so that the compiler cannot stop at the first difference.
  volatile unsigned char differs = 0;
  for (size_t i = 0; i < a.size(); ++i) differs = differs | static_cast<unsigned char>(a[i] ^ b[i]);
  return differs == 0;
}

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

Value public_part_of_reply(const Value& reply, PublicNames public_names) {
  if (reply.is_text()) return static_cast<int64_t>(reply.view().size());
  std::vector<const void*> open;
  return mask_below(reply, open, &public_names);
}

Value without_secrets(const Value& record) {
  const Value copy = mask_secrets(record.is_table() ? record : map());
  for (const Value::Entry& field : copy.entries()) {
    if (field.value == kMask) copy.put(field.key, {});
  }
  return copy;
}

}  // namespace vuvodez
