#include "vuvodez/libs/path.h"

#include <algorithm>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/case_fold.h"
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

namespace {

// Where the root of a path ends, and the root as compared.
struct Root {
  size_t end = 0;
  std::string normal;  // "" for a relative path.
};

// The components of `path` from `begin`, split at separators of either kind.
std::vector<std::string_view> components(std::string_view path, size_t begin) {
  std::vector<std::string_view> parts;
  for (size_t at = begin; at <= path.size(); ++at) {
    if (at < path.size() && !is_separator(path[at])) continue;
    if (at > begin) parts.push_back(path.substr(begin, at - begin));
    begin = at + 1;
  }
  return parts;
}

// The server and share of a UNC path, as the root; `path` starts after the two separators that open it.
Root share_root(std::string_view path, size_t offset) {
  const std::vector<std::string_view> parts = components(path, 0);
  const size_t count = std::min<size_t>(parts.size(), 2);
  if (count == 0) return {offset + path.size(), "/"};
  std::string normal = "/";
  for (size_t i = 0; i < count; ++i) normal.append("/").append(parts[i]);
  const std::string_view last = parts[count - 1];
  return {offset + static_cast<size_t>(last.data() + last.size() - path.data()), normal};
}

// A Windows root: a drive "C:", a share "\\server\share", or a separator alone for the current drive's
// root. The long forms "\\?\C:\" and "\\?\UNC\server\share" name the same places.
Root windows_root(std::string_view path) {
  constexpr size_t kLongPrefix = 4, kUncWord = 4;
  size_t offset = 0;
  if (path.size() >= kLongPrefix && is_separator(path[0]) && is_separator(path[1]) &&
      (path[2] == '?' || path[2] == '.') && is_separator(path[3])) {
    const std::string_view rest = path.substr(kLongPrefix);
    if (rest.size() >= kUncWord && equals_ignoring_case(rest.substr(0, 3), "unc") && is_separator(rest[3]))
      return share_root(rest.substr(kUncWord), kLongPrefix + kUncWord);
    path = rest;
    offset = kLongPrefix;
  }
  if (path.size() >= 2 && is_alpha(path[0]) && path[1] == ':')
    return {offset + 2, to_lower(path.substr(0, 1)) + ":/"};
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]))
    return share_root(path.substr(2), offset + 2);
  if (!path.empty() && is_separator(path[0])) return {offset + 1, "/"};
  return {offset, ""};
}

Root posix_root(std::string_view path) {
  if (!path.empty() && is_separator(path[0])) return {1, "/"};
  return {};
}

// Windows drops the dots and spaces that end a name: "a. " is "a". A name of nothing else names the folder.
std::string_view as_windows_reads(std::string_view part) {
  if (part == "." || part == "..") return part;
  const size_t kept = part.find_last_not_of(". ");
  return kept == std::string_view::npos ? "." : part.substr(0, kept + 1);
}

}  // namespace

std::string Path::normal_form(std::string_view path) const {
  const bool windows = on_windows();
  const Root root = windows ? windows_root(path) : posix_root(path);
  std::vector<std::string_view> parts;
  for (std::string_view part : components(path, root.end)) {
    if (windows) part = as_windows_reads(part);
    if (part == ".") continue;
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (part != ".." || root.normal.empty()) {
      parts.push_back(part);  // A root is its own parent.
    }
  }
  std::string normal = root.normal;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0 || (!normal.empty() && !normal.ends_with('/'))) normal += '/';
    normal.append(parts[i]);
  }
  if (normal.empty() && !path.empty()) normal = ".";
  return windows ? fold_case(normal) : normal;
}

bool Path::normal_within(std::string_view path, std::string_view dir) const {
  if (dir.empty() || path.empty()) return false;
  if (dir == ".") {
    const bool absolute =
        path.starts_with('/') || (on_windows() && path.size() >= 3 && path[1] == ':' && path[2] == '/');
    return !absolute && path != ".." && !path.starts_with("../");
  }
  if (path == dir) return true;
  if (dir == "/" && path.starts_with("//")) return false;  // A share is no folder of the current drive.
  return path.starts_with(dir) && (dir.ends_with('/') || path[dir.size()] == '/');
}

bool Path::lies_within(std::string_view path, std::string_view dir) const {
  return normal_within(normal_form(path), normal_form(dir));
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
