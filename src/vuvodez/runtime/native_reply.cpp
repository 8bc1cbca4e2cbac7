#include "vuvodez/runtime/native_reply.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"

namespace vuvodez::native_reply {

Value notify_resp(const Value& code, const Value& msg, const Value& data) {
  return map({{"code", code.is_bool() ? Value(code.truthy() ? SUCC : FAIL) : code},
              {"msg", msg},
              {"data", data.or_else(map())},
              {"type", "formatted"}});
}

Value notify(const Callback& cb, const Value& code, const Value& msg, const Value& data) {
  Value reply = notify_resp(code, msg, data);
  if (!cb) return reply;
  cb(reply);
  return {};
}

Value merge_tables(Args tables) {
  Value first = table_or_empty(tables[0]);
  for (const Value& further : tables.from(1)) deep_merge(first, further);
  return first;
}

void describe(Exports& exports) {
  exports.constant("Status", map({VUVODEZ_NAMED(SUCC), VUVODEZ_NAMED(FAIL), VUVODEZ_NAMED(LOG)}));
  exports.function("notify_resp", &notify_resp);
  exports.function("notify", &notify);
  exports.function("merge_tables", &merge_tables);
}

}  // namespace vuvodez::native_reply
