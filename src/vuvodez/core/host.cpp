#include "vuvodez/core/host.h"

namespace vuvodez {
namespace {

Callback& entry(TextMap<Callback>& table, std::string_view name) {
  const auto found = table.find(name);
  return found != table.end() ? found->second : table[std::string(name)];
}

Callback lookup(const TextMap<Callback>& table, std::string_view name) {
  const auto found = table.find(name);
  return found != table.end() ? found->second : Callback();
}

}  // namespace

Host::Host() = default;
Host::~Host() = default;

void Host::define(std::string_view name, Callback function) { entry(functions_, name) = std::move(function); }
void Host::remove(std::string_view name) { define(name, {}); }
bool Host::has(std::string_view name) const { return static_cast<bool>(lookup(functions_, name)); }
const Callback& Host::function(std::string_view name) { return entry(functions_, name); }

std::vector<std::string> Host::function_names() const {
  std::vector<std::string> names;
  for (const auto& [name, function] : functions_) {
    if (function) names.push_back(name);
  }
  return names;
}

void Host::register_cb(std::string_view name, Callback callback) {
  entry(callbacks_, name) = std::move(callback);
}
Callback Host::get_register_cb(std::string_view name) const { return lookup(callbacks_, name); }

}  // namespace vuvodez
