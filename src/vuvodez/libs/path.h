// Path texts. Both "/" and "\" are read as separators on every OS, and the platform's own is written. Nothing
// is normalised, so a name from outside must pass `is_plain_name` or `stays_inside` before it is joined.
// Paths that are compared, to keep or to delete what they name, are compared in `normal_form`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/module.h"

namespace vuvodez {

class Path final : public Module {
 public:
  struct Split {
    std::string parent;  // With its trailing separator; empty when there is none, or only the root.
    std::string name;
  };

  using Module::Module;

  // One separator at each seam; a trailing one of the last part is kept. With no parts, the base as it is.
  template <class... Parts>
  std::string join(std::string_view base, const Parts&... parts) const {
    return join_all(base, {std::string_view(parts)...});
  }
  // Every "/" as the platform's separator.
  std::string uniform_sep(std::string_view path) const;

  static std::string trim_end_separator(std::string_view path);
  static std::string trim_begin_separator(std::string_view path);
  // The same part of `path` as trim_begin_separator, without a copy.
  static std::string_view skip_begin_separators(std::string_view path);
  static std::string trim_separators(std::string_view path);

  // Splits off the last component, after dropping one trailing separator.
  static Split parent_dir(std::string_view path);

  // Whether a relative path stays below the directory that it is joined to: it is not empty or absolute, and
  // has no drive prefix, no ".." component and no zero byte.
  static bool stays_inside(std::string_view relative_path);
  // Whether it names one entry of a directory: it stays inside, has no separator and is not ".".
  static bool is_plain_name(std::string_view name);

  // The one form in which two paths are compared: every separator "/", no doubled or trailing one but the
  // root's, no "." component, and each ".." taken back with the component before it (kept where none is,
  // dropped at a root, which is its own parent). On Windows also as its file systems read names: a drive
  // "c:/" or a share "//server/share" is the root, the long "\\?\" forms name the same, a name's trailing
  // dots and spaces are dropped, and case is folded (Unicode simple folding). Lexical only: links are not
  // followed; the storage guard resolves them first.
  std::string normal_form(std::string_view path) const;
  // Whether `path` is `dir` or lies below it, both compared in normal form. Nothing lies within "", and "."
  // holds every relative path that does not climb out of it.
  bool lies_within(std::string_view path, std::string_view dir) const;
  // The same for two paths already in normal form.
  bool normal_within(std::string_view normal_path, std::string_view normal_dir) const;

  // The app's files directory; empty while the host names none.
  std::string get_ext_file_dir() const;
  // Whether the parent directory of a full path exists or could be made.
  bool ensure_parent_dir(std::string_view path) const;

  void describe(Exports& exports) override;

 private:
  std::string join_all(std::string_view base, const std::vector<std::string_view>& parts) const;
};

}  // namespace vuvodez
