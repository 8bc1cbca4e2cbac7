#include "vuvodez/runtime/foreign_call.h"

#include <exception>

#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/loader.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#foreign_call";

}  // namespace

void ForeignCall::input(std::string_view module, std::string_view path, Args args) {
  auto& log = use<Log>();
  try {
    const Callback function = use<Loader>().load_module(with_module_root(module)).function(path);
    if (!function) log.debug(kTag, "not has this function,module=", module, ",function=", path);
    function.apply(args);
  } catch (const std::exception& error) {
    log.debug(kTag, "call function failed,module=", module, ",function=", path, ", msg >>");
    log.debug(kTag, error.what());
  }
}

void ForeignCall::describe(Exports& exports) { exports.function("input", &ForeignCall::input); }

}  // namespace vuvodez
