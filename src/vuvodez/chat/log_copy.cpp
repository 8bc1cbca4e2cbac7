/*
 * Rebuilds a chat record table by table, dropping two token members by their exact key.
 */
#include "vuvodez/chat/log_copy.h"

namespace vuvodez {
namespace {

constexpr int kMaxDepth = 64;

Value copy(const Value& value, int depth) {
  if (!value.is_table()) return value;
  // Bounds the recursion, so a record that contains itself also ends; a table 64 levels down
  // becomes this text.
  if (depth >= kMaxDepth) return "...";
  if (value.is_list()) {
    Value out = list();
    for (const Value& item : value.items()) out.push(copy(item, depth + 1));
    return out;
  }
  Value out = map();
  for (const auto& [key, item] : value.entries()) {
    if (key == "token" || key == "agora_channel_token") continue;
    out.put(key, copy(item, depth + 1));
  }
  return out;
}

}  // namespace

Value without_tokens(const Value& record) { return copy(record, 0); }

}  // namespace vuvodez
