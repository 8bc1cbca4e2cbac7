#include "vuvodez/libs/path.h"

#include <algorithm>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/std_file.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {
namespace {

constexpr std::string_view kSeparators = "/\\";
constexpr size_t kNowhere = std::string_view::npos;

bool is_separator(char c) { return c == '/' || c == '\\'; }
bool ends_with_separator(std::string_view path) { return !path.empty() && is_separator(path.back()); }

// By name, an absent path comes back as it is.
Callback keeping_nil(std::string (*trimmed)(std::string_view)) {
  return Callback::strict(
      [trimmed](std::optional<std::string_view> path) { return path ? Value(trimmed(*path)) : Value(); });
}

// Where the last component starts, once one trailing separator is dropped from the path.
size_t last_name_start(std::string_view& path) {
  if (ends_with_separator(path)) path.remove_suffix(1);
  size_t end = path.size();  // Just past the last separator, or 0.
  while (end > 0 && !is_separator(path[end - 1])) --end;
  return end <= 1 ? 0 : end;  // A separator that begins the path is part of the name.
}

}  // namespace

std::string Path::join_all(std::string_view base, const std::vector<std::string_view>& parts) const {
  if (parts.empty()) return std::string(base);
  const std::string_view sep = use<FileSystem>().sep();
  std::string path = trim_end_separator(base);
  for (const std::string_view part : parts) path.append(sep).append(trim(part, kSeparators));
  if (ends_with_separator(parts.back())) path += sep;
  return path;
}

std::string Path::uniform_sep(std::string_view path) const {
  return replace_all(path, "/", use<FileSystem>().sep());
}

std::string Path::trim_end_separator(std::string_view path) {
  while (ends_with_separator(path)) path.remove_suffix(1);
  return std::string(path);
}

std::string Path::trim_begin_separator(std::string_view path) {
  return std::string(skip_begin_separators(path));
}

std::string_view Path::skip_begin_separators(std::string_view path) {
  return path.substr(std::min(path.find_first_not_of(kSeparators), path.size()));
}

std::string Path::trim_separators(std::string_view path) { return std::string(trim(path, kSeparators)); }

Path::Split Path::parent_dir(std::string_view path) {
  const size_t name_start = last_name_start(path);
  return {std::string(path.substr(0, name_start)), std::string(path.substr(name_start))};
}

bool Path::stays_inside(std::string_view relative_path) {
  if (relative_path.empty() || is_separator(relative_path[0])) return false;
  if (relative_path.find('\0') != kNowhere) return false;
  if (is_alpha(relative_path[0]) && relative_path.substr(1).starts_with(':')) return false;
  // No component between separators of either kind is "..". One pass over the letters: a search for either
  // separator would look up the pair at every letter.
  size_t begin = 0;
  for (size_t at = 0; at <= relative_path.size(); ++at) {
    if (at < relative_path.size() && !is_separator(relative_path[at])) continue;
    if (relative_path.substr(begin, at - begin) == "..") return false;
    begin = at + 1;
  }
  return true;
}

bool Path::is_plain_name(std::string_view name) {
  // What stays_inside asks of a path without separators, in one pass over the letters.
  if (name.empty() || name == "." || name == "..") return false;
  if (is_alpha(name[0]) && name.size() > 1 && name[1] == ':') return false;
  return std::none_of(name.begin(), name.end(), [](char c) { return is_separator(c) || c == '\0'; });
}

std::string Path::normal_form(std::string_view path) const {
  const bool rooted = !path.empty() && is_separator(path[0]);
  std::vector<std::string_view> parts;
  size_t begin = 0;
  for (size_t at = 0; at <= path.size(); ++at) {
    if (at < path.size() && !is_separator(path[at])) continue;
    const std::string_view part = path.substr(begin, at - begin);
    begin = at + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (part != ".." || !rooted) {
      parts.push_back(part);
    }
  }
  std::string normal = rooted ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) normal.append(i ? "/" : "").append(parts[i]);
  if (normal.empty() && !path.empty()) normal = ".";
  return on_windows() ? to_lower(normal) : normal;
}

bool Path::lies_within(std::string_view path, std::string_view dir) const {
  const std::string normal_dir = normal_form(dir);
  const std::string normal_path = normal_form(path);
  if (!normal_path.starts_with(normal_dir)) return false;
  return normal_path.size() == normal_dir.size() || normal_dir.ends_with('/') ||
         normal_path[normal_dir.size()] == '/';
}

std::string Path::get_ext_file_dir() const { return use<FileSystem>().get_ext_file_dir(); }

bool Path::ensure_parent_dir(std::string_view path) const {
  const size_t name_start = last_name_start(path);
  const std::string_view parent = path.substr(0, name_start);
  const bool can_look =
      use<HostCalls>().is_support_function(NATIVE_SUPPORT_FUNCTION_NAMES::FILE_DIR_OPERATION);
  if (can_look && use<File>().exists_fullpath(parent)) return true;
  return use<StdFile>().make_dirs_if_supported(parent).value_or(false);
}

void Path::describe(Exports& exports) {
  exports.constant("sep", use<FileSystem>().sep());
  exports.function("join", [this](std::string_view base, Args given) {
    std::vector<std::string> parts;
    for (const Value& part : given) {
      require(part.is_text() || part.is_number(), "a path part must be a text");
      parts.push_back(to_text(part));
    }
    return join_all(base, {parts.begin(), parts.end()});
  });
  exports.function("uniform_sep", &Path::uniform_sep);
  exports.function("trim_end_separator", keeping_nil(trim_end_separator));
  exports.function("trim_begin_separator", keeping_nil(trim_begin_separator));
  exports.function("trim_separators", keeping_nil(trim_separators));
  exports.function("parent_dir", [](std::optional<std::string_view> path) -> Values {
    if (!path || path->empty()) return {path};
    const Split split = parent_dir(*path);
    return {split.parent, split.name};
  });
  exports.function("get_ext_file_dir",
                   [this] { return get_ext_file_dir().empty() ? Value() : Value(get_ext_file_dir()); });
  exports.function("ensure_parent_dir", &Path::ensure_parent_dir);
}

}  // namespace vuvodez
