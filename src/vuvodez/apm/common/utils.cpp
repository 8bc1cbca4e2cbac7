#include "vuvodez/apm/common/utils.h"

#include <exception>

#include "vuvodez/core/error.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "apm_utils";

bool is_name_start(char c) { return is_alpha(c) || c == '_' || c == ':'; }

}  // namespace

std::optional<Values> ApmUtils::exec(const Callback& function, Args args) {
  if (!function) return std::nullopt;
  std::string failure;
  try {
    return function.apply(args);
  } catch (const Error& error) {
    failure = error.what();
  } catch (const std::exception& error) {
    failure = error.what();
  }
  const Value given = list();
  for (const Value& arg : args) given.push(arg);
  use<Log>().error(kTag, "Executing function error. Args: ", mask_secrets(given), ". Error: ", failure,
                   ". Traceback:\n");
  return std::nullopt;
}

bool is_metric_name_valid(std::string_view name) {
  if (name.empty() || !is_name_start(name.front())) return false;
  for (char c : name.substr(1)) {
    if (!is_name_start(c) && !is_digit(c)) return false;
  }
  return true;
}

}  // namespace vuvodez
