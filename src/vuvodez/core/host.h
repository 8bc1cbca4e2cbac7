// The one seam to the operating system: a table of named functions, any of which may be missing on an older
// host, and the named callbacks to which `tick` hands the host's events. docs/host.md lists what a host
// defines; the names that are ours to choose are in host_names.h.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vuvodez/core/callback.h"

namespace vuvodez {

// Lets a table with std::string keys be searched by string_view.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};
template <class T>
using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

class Host {
 public:
  Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  virtual ~Host();

  // Adds or replaces a function.
  void define(std::string_view name, Callback function);
  void remove(std::string_view name);
  bool has(std::string_view name) const;
  std::vector<std::string> function_names() const;

  // The table's entry, empty while the function is missing. It stays valid, and follows `define` and
  // `remove`.
  const Callback& function(std::string_view name);

  // A missing function gives no results.
  template <class... A>
  Values call(std::string_view name, A&&... args) {
    return function(name)(std::forward<A>(args)...);
  }

  // Modules register through Sdk::register_cb, which takes the callback back when the Sdk ends.
  void register_cb(std::string_view name, Callback callback);
  Callback get_register_cb(std::string_view name) const;

 private:
  TextMap<Callback> functions_;
  TextMap<Callback> callbacks_;
};

}  // namespace vuvodez
