#include "vuvodez/runtime/guarded_calls.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#utils";
constexpr int64_t kSlowCallMs = 5;

Value first_result_or_error(const Callback& function, Args args) {
  try {
    if (function) return function.apply(args).first();
  } catch (...) {
    // The record below is all that the caller is told.
  }
  return map({{"code", VUVODEZ_ERROR_CODES::SCRIPT_ERROR}, {"message", "sdk_inner_error"}});
}

}  // namespace

Values GuardedCalls::vuvodez_call(const Callback& function, Args args) {
  if (is_inside_call_) return function.apply(args);
  const int64_t start = use<ServerTime>().system_ms();
  is_inside_call_ = true;
  const Value result = first_result_or_error(function, args);
  is_inside_call_ = false;
  const int64_t spent = use<ServerTime>().system_ms() - start;
  if (spent > kSlowCallMs) use<Log>().warn(kTag, "exe method spend too long, spend time=", spent, " ms");
  return {result};
}

Callback GuardedCalls::wrap(Callback function) {
  return [this, function](Args args) { return vuvodez_call(function, args); };
}

void GuardedCalls::do_export_wrapping(const Value& module) {
  for (const Value::Entry& member : module.entries()) {
    if (member.value.is_callback() && !member.key.text().starts_with('_')) {
      module.put(member.key, wrap(member.value.callback()));
    }
  }
}

void GuardedCalls::describe(Exports& exports) {
  exports.function("vuvodez_call", &GuardedCalls::vuvodez_call);
  exports.function("do_export_wrapping", &GuardedCalls::do_export_wrapping);
}

}  // namespace vuvodez
