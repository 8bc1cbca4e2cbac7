/*
 * Turns a message from the host into a call of an exported function, a read of an exported
 * variable, or both, and sends the outcome back as JSON text. input is the way in: it reads the
 * fields, finds the module's export table, then handles the function half before the variable
 * half. Messages leave through send; a half that fails goes to unanswered instead. Found modules,
 * the iOS entry and the message texts are kept between calls, and load must run first to fill
 * those texts.
 */
#include "vuvodez/runtime/bridge.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <vector>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/message_pack.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/native/native_init.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/bridge_traffic.h"
#include "vuvodez/runtime/callback_references.h"
#include "vuvodez/runtime/facade.h"
#include "vuvodez/runtime/loader.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr size_t kMaxResults = 10;
// Bounds the resize in positional_values: without it one huge key would make the list that long.
constexpr int64_t kHighestPosition = 255;

// A list with gaps may arrive as a map with integer keys. Nothing for any other kind of `params`.
std::optional<std::vector<Value>> positional_values(const Value& params) {
  // Nil and false pass here and count as no parameters.
  if (params.truthy() && !params.is_table()) return std::nullopt;
  std::vector<Value> values;
  values.reserve(params.size());
  for (const auto& [key, value] : params.entries()) {
    const std::optional<int64_t> position = key.integer();
    // A key that is no integer, or is above the limit, refuses the whole list; a key below 1 is
    // just skipped.
    if (!position || *position > kHighestPosition) return std::nullopt;
    if (*position < 1) continue;
    // Entries may come in any order, so the list grows to the highest position met. Keys 1 and 3
    // give three values, the second nil.
    values.resize(std::max(values.size(), static_cast<size_t>(*position)));
    values[static_cast<size_t>(*position - 1)] = value;
  }
  return values;
}

}  // namespace

void Bridge::load() {
  use<Facade>();
  no_id_ = "";
  return_type_ = "return";
  callback_type_ = "callback";
}

void Bridge::input(const Value& payload, bool is_plain) {
  Call call = read_call(payload, is_plain);
  if (!call.id.truthy()) call.id = no_id_;
  const Target function{call.module, call.function};
  const Target variable{call.module, call.variable};
  // Names the call for failures that come before it is split into halves. The function's name wins
  // when both are given.
  const auto named = [&] { return Target{call.module, function.member.or_else(variable.member)}; };
  if (!call.module.has_text()) return unanswered(named(), "the call names no module");
  std::string failure;
  const ExportTable* exports = resolve(call.module.view(), failure);
  if (!exports) return unanswered(named(), failure);

  log_.in(sdk()).plain("bridge call, module: ", call.module,
                       ", member: ", function.member.or_else(variable.member));
  // Recorded before the function runs, so the call precedes its own return and callbacks in the
  // traffic.
  if (function.member.is_text()) {
    traffic_.in(sdk()).on_call(call.module, function.member, call.id, call.params);
  }
  try {
    // The flag is set after the load succeeds, so a failed load is tried again at the next call.
    // The current call goes on either way.
    if (!has_native_init_) use<NativeInit>();
    has_native_init_ = true;
  } catch (const std::exception& error) {
    use<Log>().plain("native initialisation module not loaded: ", error.what());
  }
  if (function.member.is_text()) {
    call_function(*exports, function, call);
  } else if (!function.member.is_nil()) {
    // A nil name is no failure: the call may want just the other half.
    unanswered(function, "the function is not named by a text");
  }
  if (variable.member.is_text()) {
    send_variable(*exports, variable);
  } else if (!variable.member.is_nil()) {
    unanswered(variable, "the variable is not named by a text");
  }
}

Bridge::Call Bridge::read_call(const Value& payload, bool is_plain) {
  if (is_plain) {
    return {payload["module"], payload["function"], payload["variable"], payload["_func_id"],
            payload["params"]};
  }
  // The order of the names below ties each slot to a field, and the slots are then moved out in
  // the order of Call's members. Change all three together.
  std::array<Value, 5> fields;
  reader_.read(crypt_.in(sdk()).base64decode_value(payload).view(),
               {"module", "function", "variable", "_func_id", "params"}, fields.data());
  return {std::move(fields[0]), std::move(fields[1]), std::move(fields[2]), std::move(fields[3]),
          std::move(fields[4])};
}

// The cache key is the name as the call gave it, so a short and a full name of one module make two
// entries. Failures are not cached: a module that did not load is looked up again at the next
// call.
ExportTable* Bridge::resolve(std::string_view module, std::string& failure) {
  if (const auto known = modules_.find(module); known != modules_.end()) return known->second;
  ExportTable* exports = nullptr;
  try {
    const bool is_full = has_module_root(module) || module.starts_with("sdk_test");
    exports = use<Loader>().find_module(is_full ? module : with_module_root(module));
    // Written before the result is known, so `failure` means something just when null is returned.
    failure = concat("unknown module ", module);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!exports) {
    use<Log>().plain("bridge module not loaded: ", failure);
    return nullptr;
  }
  return modules_.emplace(std::string(module), exports).first->second;
}

// Runs the function and sends one return message. An exception from the lookup, the binding or the
// function itself ends here as unanswered, so the next call is not disturbed; callback messages
// sent before the throw stay sent.
void Bridge::call_function(const ExportTable& exports, const Target& target, const Call& call) {
  std::optional<std::vector<Value>> params = positional_values(call.params);
  if (!params) {
    use<Log>().plain("bridge call dropped: params is not a list");
    return unanswered(target, "params is not a list");
  }
  const auto bind = [this, &target](const Value& id) -> Callback {
    // Target and id are copied because the callback can run long after this call has ended. The
    // bridge itself is held by pointer and must outlive it.
    return [this, target, id](Args args) { send_callback(target, id, args); };
  };

  Callback function;
  Values results;
  try {
    function = exports.function(target.member.view());
    if (function) {
      // The result is assigned back because a parameter that is itself a reference becomes a
      // callback; references deeper down are replaced inside the table.
      for (Value& param : *params) param = bind_callback_references(param, bind);
      results = function.apply(Args(params->data(), params->size()));
    }
  } catch (const std::exception& error) {
    use<Log>().plain("调用函数失败, module: ", target.module, ", function: ", target.member,
                     ", error: ", error.what());
    return unanswered(target, error.what());
  }
  if (!function) return unanswered(target, "no such function");
  // Of twelve results the first ten are kept, and the list then ends at the first nil.
  const Args answered = Args(results.begin(), std::min(results.size(), kMaxResults)).until_nil();
  if (!answered.empty()) log_.in(sdk()).plain("return params count: ", answered.size());
  send_return(target, call.id, answered);
}

// A message that cannot be written is replaced by one with an empty map as params, so the waiting
// caller still gets its return. The second attempt can fail too, since module, function and id are
// the same.
void Bridge::send_return(const Target& target, const Value& id, Args results) {
  const auto message = [&](const Value& params) {
    return json::encode_fields({{"module", target.module},
                                {"function", target.member},
                                {"params", params},
                                {"_func_id", id},
                                {"type", return_type_}});
  };
  std::optional<std::string> text = message(pack(results));
  const bool is_writable = text.has_value();
  if (!is_writable) {
    use<Log>().plain("不支持的返回值, module：", target.module, " ,function: ", target.member);
    text = message(map());
  }
  if (text) {
    send("return", target, std::move(*text));
  } else {
    unanswered(target, "its answer cannot be written as JSON");
  }
  // Runs whether or not a text was sent, and reports how the first attempt went.
  traffic_.in(sdk()).on_return(target.module, target.member, id, results, is_writable);
}

void Bridge::send_callback(const Target& target, const Value& id, Args args) {
  const std::optional<std::string> text = json::encode_fields({{"module", target.module},
                                                               {"function", target.member},
                                                               {"_func_id", id},
                                                               {"params", pack(args)},
                                                               {"type", callback_type_}});
  // Comes before the check of the text, so a callback that cannot be written is recorded as well.
  // Unlike a return, it gets no substitute message.
  traffic_.in(sdk()).on_callback(target.module, target.member, id, args);
  if (!text)
    return use<Log>().plain("不支持的回调值, module：", target.module, " ,function: ", target.member);
  send("callback", target, std::move(*text));
}

void Bridge::send_variable(const ExportTable& exports, const Target& target) {
  if (contains_text(target.member.view(), "."))
    return unanswered(target, "a variable is one name, not a path");
  Value value;
  try {
    value = exports.variable(target.member.view());
  } catch (const std::exception& error) {
    use<Log>().plain("bridge variable not read: ", error.what());
    return unanswered(target, error.what());
  }
  // Nil has two meanings, told apart by has: a variable that exists but holds nothing, and a name
  // the module does not export.
  if (value.is_nil()) {
    return unanswered(target, exports.has(target.member.view()) ? "it has no value, which gets no answer"
                                                                : "no such variable");
  }
  if (!value.truthy()) return unanswered(target, "its value is false, which gets no answer");
  // The value goes in as JSON itself, not packed like params, and the message has no type or id.
  std::optional<std::string> text =
      json::encode_fields({{"module", target.module}, {"variable", target.member}, {"value", value}});
  if (!text) return unanswered(target, "its value cannot be written as JSON");
  send("variable", target, std::move(*text));
}

// The log gets no values: they may be tokens.
void Bridge::send(std::string_view kind, const Target& target, const Value& text) {
  log_.in(sdk()).plain("bridge ", kind, ", module: ", target.module, ", member: ", target.member);
  output(text);
  if (on_android()) use<HostCalls>().invoke(host_names::kBridgeOutputCommand, map({{"message", text}}));
  if (on_ios()) {
    // The address is kept for later messages, so the host must leave that entry in place.
    if (!ios_output_) ios_output_ = &host().function(host_names::kBridgeOutputFunction);
    (*ios_output_)(text);
  }
}

void Bridge::unanswered(const Target& target, std::string_view reason) const {
  if (on_unanswered) on_unanswered(target.module, target.member, reason);
}

Value Bridge::pack(Args values) {
  std::optional<std::string> bytes = message_pack::encode_array(values);
  // Values that MessagePack cannot hold give a fixed text, so the message around them is still
  // sent.
  return bytes ? crypt_.in(sdk()).base64encode_value(std::move(*bytes)) : "";
}

void Bridge::describe(Exports& exports) {
  exports.function("input", &Bridge::input);
  // A getter, so a reader gets the callback set at that moment.
  exports.variable("output", [this] { return output; });
}

}  // namespace vuvodez
