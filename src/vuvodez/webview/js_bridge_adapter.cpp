#include "vuvodez/webview/js_bridge_adapter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/callback_references.h"
#include "vuvodez/runtime/loader.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#js_bridge_adapter";
constexpr std::string_view kFuncId = "_func_id";

// Steps of letters, digits and '_', none empty, joined by dots. Read in place: every remote call checks two.
bool is_dotted_name(const Value& name) {
  // What each byte is: part of a step, a dot, or neither.
  enum Byte : uint8_t { kOther, kStep, kDot };
  static constexpr std::array<Byte, 256> kBytes = [] {
    std::array<Byte, 256> bytes{};
    for (int c = 0; c < 256; ++c) {
      const char byte = static_cast<char>(c);
      bytes[c] = is_alnum(byte) || byte == '_' ? kStep : byte == '.' ? kDot : kOther;
    }
    return bytes;
  }();
  if (!name.has_text()) return false;
  size_t step = 0;
  for (const char c : name.view()) {
    switch (kBytes[static_cast<unsigned char>(c)]) {
      case kStep:
        ++step;
        break;
      case kDot:
        if (step == 0) return false;
        step = 0;
        break;
      case kOther:
        return false;
    }
  }
  return step != 0;
}

// The parameters before the first gap. A map holds them under the keys 1, 2, ..., which JSON makes texts.
Values arguments_of(const Value& params) {
  Values arguments;
  for (int position = 1;; ++position) {
    Value argument = params.get(position);
    if (argument.is_nil() && !params.is_list()) argument = params[to_text(position)];
    if (argument.is_nil()) return arguments;
    arguments.push(std::move(argument));
  }
}

// The id under which a synchronous call's results are sent.
Value result_id(const Values& arguments, const Value& params) {
  Value id = params[kFuncId];
  for (const Value& argument : arguments) id = argument[kFuncId].or_if_nil(id);
  if (id.is_nil()) id = "";
  return id;
}

Value payload_of(Args arguments) {
  return arguments[0]["ver"] == JsBridgeAdapter::VER::V2 ? arguments[0] : arguments.to_list();
}

}  // namespace

// The slot is one of this module's own, and is read when there is something to send.
void JsBridgeAdapter::run(const Value& body, const Callback& slot) {
  if (!body.is_table()) return;
  const Value module = body["module"], path = body["function"];
  const Callback function = find_function(module, path);
  if (!function) return;

  const Value params = body["params"];
  const Values given = arguments_of(params);
  const Value id = result_id(given, params);
  const auto bind = [&slot](const Value& func_id) -> Callback {
    return [&slot, func_id](Args arguments) { slot(func_id, payload_of(arguments)); };
  };

  Values results;
  try {
    Values arguments;
    for (const Value& argument : given) arguments.push(bind_callback_references(argument, bind));
    results = function.apply(arguments);
  } catch (const std::exception& error) {
    use<Log>().warn(kTag, "调用函数失败, module: ", module, ", function: ", path, ", error: ", error.what());
    return;
  }

  if (!body["syncCall"].truthy()) return;
  if (!results.empty()) use<Log>().debug(kTag, "return params count: ", results.size());
  slot(id, Args(results).to_list());
}

// Empty, after a warning, when the names lead to no function.
Callback JsBridgeAdapter::find_function(const Value& module, const Value& path) {
  if (!is_dotted_name(module) || !is_dotted_name(path)) {
    use<Log>().warn(kTag, "invalid name, module: ", module, ", function: ", path);
    return {};
  }
  try {
    const std::string_view name = module.view();
    const bool is_rooted = has_module_root(name);
    // The SDK's own modules are found by their names as they stand; only a module file needs the loader.
    ExportTable* compiled = compiled_module(is_rooted ? name.substr(kModuleRoot.size() + 1) : name);
    ExportTable& table =
        compiled ? *compiled
                 : use<Loader>().load_module(is_rooted ? std::string(name) : with_module_root(name));
    Callback function = table.function(path.view());
    if (!function) use<Log>().warn(kTag, "no such function, module: ", module, ", function: ", path);
    return function;
  } catch (const std::exception& error) {
    use<Log>().warn(kTag, "load module failed, module: ", module, ", error: ", error.what());
    return {};
  }
}

ExportTable* JsBridgeAdapter::compiled_module(std::string_view name) {
  if (last_table_ && name == last_module_) return last_table_;
  ExportTable* table = sdk().catalog().find(name);
  if (table) {
    last_module_.assign(name);
    last_table_ = table;
  }
  return table;
}

void JsBridgeAdapter::describe(Exports& exports) {
  exports.function("input", &JsBridgeAdapter::input);
  exports.function("input2", &JsBridgeAdapter::input2);
  exports.variable("output", [this] { return output; });
  exports.variable("output2", [this] { return output2; });
  exports.constant("VER", map({{"V1", VER::V1}, {"V2", VER::V2}}));
}

}  // namespace vuvodez
