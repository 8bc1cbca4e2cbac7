// Finds modules by dotted name. The SDK's own are compiled in; any other is read from a module file by the
// loader that the host installed.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class ExportTable;

inline constexpr std::string_view kModuleRoot = "vuvodez_vesk";
inline constexpr std::string_view kModuleExtension = ".vesk";

// Whether the name begins with the root and a separator, "." or "/".
bool has_module_root(std::string_view name);
// The root, a dot and the name.
std::string with_module_root(std::string_view name);

class Loader final : public Module {
 public:
  enum class Kind {
    kPackaged,   // Reads below "game/resource/".
    kResource,   // Searches the host's resource directory, "vuvodez_res" and the bare path.
    kIosBundle,  // Reads below "vuvodez_assets.bundle/".
  };

  explicit Loader(Sdk& sdk);
  ~Loader() override;

  // What a host does once, before any module is used. Connects "NATIVE_CALL" to the bridge.
  void install(Kind kind);

  // The module of that full name (root included; "/" counts as "."), loaded once; null when no module has
  // that name. An Error when its file does not compile or run.
  ExportTable* find_module(std::string_view name);
  // As find_module, and an Error when no module has that name either.
  ExportTable& load_module(std::string_view name);

 private:
  struct Source {
    std::string path;
    std::string text;
  };

  // Nothing when no file holds the module.
  std::optional<Source> find_source(const std::string& name);
  std::optional<Source> search_resources(const std::string& relative_path);
  // The path that the error of a missing module names: the last one tried.
  std::string missing_path(const std::string& name) const;
  std::string read_resource(const std::string& path) const;
  Value run(const Source& source, const std::string& name) const;
  void choose_resource_directory();

  std::optional<Kind> kind_;
  std::string resource_directory_;
  std::optional<std::string> remembered_directory_;  // With its trailing "/"; empty for the bare path.
  std::map<std::string, std::unique_ptr<ExportTable>, std::less<>> file_modules_;
};

}  // namespace vuvodez
