#include "vuvodez/runtime/loader.h"

#include <algorithm>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/json.h"
#include "vuvodez/runtime/bridge.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kPackagedDirectory = "game/resource/";
constexpr std::string_view kBundleDirectory = "vuvodez_assets.bundle/";
constexpr std::string_view kDefaultDirectory = "vuvodez_res/";

std::string relative_path_of(const std::string& name) {
  return concat(replace_all(name, ".", "/"), kModuleExtension);
}

}  // namespace

bool has_module_root(std::string_view name) {
  const std::string_view rest = name.starts_with(kModuleRoot) ? name.substr(kModuleRoot.size()) : "";
  return rest.starts_with('.') || rest.starts_with('/');
}

std::string with_module_root(std::string_view name) { return concat(kModuleRoot, '.', name); }

Loader::Loader(Sdk& sdk) : Module(sdk) {}

Loader::~Loader() = default;

void Loader::install(Kind kind) {
  kind_ = kind;
  if (kind == Kind::kResource) choose_resource_directory();
  sdk().register_cb("NATIVE_CALL",
                    [this](const Value&, const Value& payload) { use<Bridge>().input(payload); });
}

void Loader::choose_resource_directory() {
  const Value answer = host().call(host_names::kResourceLocation).first();
  auto& log = use<Log>();
  log.plain("resource location: ", answer);
  const std::string& location = answer.text();
  if (location.empty() || location == "/" || location == "./" || location == ".") {
    log.plain("base##fix_url_path is empty, now return empty:", answer);
  } else {
    resource_directory_ = location.substr(0, location.find_last_not_of('/') + 1);
  }
  log.plain("resource directory: ", resource_directory_);
}

ExportTable& Loader::load_module(std::string_view given_name) {
  if (ExportTable* module = find_module(given_name)) return *module;
  std::string name(given_name);
  std::replace(name.begin(), name.end(), '/', '.');
  fail(concat("file not found ", missing_path(name), '@', name));
}

ExportTable* Loader::find_module(std::string_view given_name) {
  std::string name(given_name);
  std::replace(name.begin(), name.end(), '/', '.');
  if (has_module_root(name)) {
    if (ExportTable* compiled = sdk().catalog().find(std::string_view(name).substr(kModuleRoot.size() + 1))) {
      return compiled;
    }
  }
  if (const auto loaded = file_modules_.find(name); loaded != file_modules_.end())
    return loaded->second.get();

  const std::optional<Source> source = find_source(name);
  if (!source) return nullptr;
  const Value module = run(*source, name);
  if (kind_ == Kind::kIosBundle) {
    use<Log>().plain("ios_assets_bundle_loader name: ", name, ", loader ret: ", module.type_name());
  }
  auto table = std::make_unique<ExportTable>();
  Exports exports(*table, "", nullptr);
  for (const auto& [key, field] : module.entries()) exports.constant(to_text(key), field);
  return file_modules_.try_emplace(name, std::move(table)).first->second.get();
}

// Every dot of the name becomes a separator, so no name can climb out of its directory.
std::optional<Loader::Source> Loader::find_source(const std::string& name) {
  const std::string relative_path = relative_path_of(name);
  if (!kind_ || contains_text(name, {"\0", 1})) return std::nullopt;
  if (kind_ == Kind::kResource) return search_resources(relative_path);

  const std::string path =
      concat(kind_ == Kind::kPackaged ? kPackagedDirectory : kBundleDirectory, relative_path);
  const Value text = host().call("lread", path).first();
  if (!text.is_text()) return std::nullopt;
  if (kind_ == Kind::kIosBundle) return Source{path, text.text()};
  use<Log>().plain(relative_path, " -> ", path);
  return Source{relative_path, text.text()};
}

std::string Loader::missing_path(const std::string& name) const {
  const std::string relative_path = relative_path_of(name);
  if (!kind_ || kind_ == Kind::kResource || contains_text(name, {"\0", 1})) return relative_path;
  return concat(kind_ == Kind::kPackaged ? kPackagedDirectory : kBundleDirectory, relative_path);
}

std::optional<Loader::Source> Loader::search_resources(const std::string& relative_path) {
  Source source;
  const auto is_in = [&](std::string_view directory) {
    source.path = concat(directory, relative_path);
    source.text = read_resource(source.path);
    return !source.text.empty();
  };
  if (!resource_directory_.empty() && is_in(resource_directory_ + '/')) return source;
  if (remembered_directory_ && is_in(*remembered_directory_)) return source;
  for (const std::string_view directory : {kDefaultDirectory, std::string_view()}) {
    if (!is_in(directory)) continue;
    remembered_directory_ = directory;
    return source;
  }
  return std::nullopt;
}

std::string Loader::read_resource(const std::string& path) const {
  if (on_ios()) {
    if (const Value text = host().call("read_file", path).first(); text.has_text()) return text.text();
  }
  return host().call("lread", path).first().text();
}

// The library runs no script code: a file is a JSON object, or the host's to evaluate.
Value Loader::run(const Source& source, const std::string& name) const {
  if (source.text.empty()) return {};
  if (Value fields = json::decode(source.text); fields.is_map()) return fields;
  const Values result = host().call(host_names::kEvaluate, source.text, source.path, name);
  if (!result[0].truthy()) fail("source error " + source.path);
  return result[1];
}

}  // namespace vuvodez
