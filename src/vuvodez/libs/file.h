// The file operations that components and games use. A path is relative to the app's files directory, even
// with a leading separator, unless the operation's name or flag says that it is full. ".." is not looked at:
// check a name from outside where it enters (see Path). Whole files are read and written through FileSystem.
//
// Nothing here throws or logs; platform/file_result.h gives the answers. An empty batch succeeds at once.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/platform/file_result.h"

namespace vuvodez {

class File final : public Module {
 public:
  using Module::Module;

  // Empty, which no operation accepts, while the host names no files directory.
  std::string to_fullpath(std::string_view path);

  // What a draft adds to the name of the file that it will replace.
  static constexpr std::string_view kDraftSuffix = ".draft";

  // Replaces a stored file whole: the bytes go to a draft beside it, which the host's rename then puts in its
  // place, so that a reader finds the old file or the new one and never a part of either. A draft that a kill
  // left behind is never read, and the next replacement writes over it. Fails, leaving the old file, when
  // either step does, and removes what stands at the draft where the storage guard lets it go. A relative
  // path is written in place while the host names no files directory.
  FileResult replace(std::string_view path, std::string_view bytes, bool is_full_path = false);

  // --- Options: {is_fullpath}, and `override` (true unless it is false) for copies ---

  FileResult rename(std::string_view src, std::string_view dst, const Value& opts = {});
  FileResult rename_fullpath(std::string_view src, std::string_view dst);
  FileResult copy(std::string_view src, std::string_view dst, const Value& opts = {});
  FileResult copy_fullpath(std::string_view src, std::string_view dst, const Value& opts = {});
  // A path that leads back to the files directory, or above it, is refused as empty: hosts would remove it
  // whole. So is an empty one, in a batch too.
  FileResult remove(std::string_view path);
  FileResult remove_fullpath(std::string_view path);

  // `files` maps sources to destinations. Failures are keyed by full source path.
  void batch_rename(const Value& files, Callback cb, const Value& opts = {});
  void batch_copy(const Value& files, Callback cb, const Value& opts = {});
  void batch_remove(const Value& paths, Callback cb, const Value& opts = {});

  // --- Looking ---

  bool exists(std::string_view path, bool is_full_path = false);
  bool exists_fullpath(std::string_view path);
  // Whether the file at a full path exists, and its size. It asks in every way that the OS offers.
  FileStatus is_file_exists(std::string_view path);

  FileResult is_directory(std::string_view path, bool is_full_path = false);
  FileResult is_directory_fullpath(std::string_view path);
  // With its parents; takes a full path.
  bool make_dirs(std::string_view path);

  FileDigest md5(std::string_view path, bool is_full_path = false);
  FileDigest md5_fullpath(std::string_view path);

  // The results of both are keyed by the paths as they were given.
  void batch_md5(const Value& paths, Callback cb, bool is_full_path = false);
  // Options: {is_full_path, check_size, base_path}. A missing `base_path` of relative paths is filled in.
  void batch_info(const Value& paths, Callback cb, const Value& opts = {});

  // An empty `dir` is refused by the result, and `cb` is not called.
  FileResult list_directory(std::string_view dir, bool recursive, bool is_full_path, Callback cb);
  // Lists a directory of the app's package.
  void list_bundle(std::string_view dir, bool recursive, Callback cb);

  void describe(Exports& exports) override;
  // `File` and `remove_full_path` of the facade.
  void describe_for_facade(Exports& exports);

 private:
  std::string resolve(std::string_view path, bool is_full_path);
  Value resolve_pairs(const Value& files, const Value& opts);
  void describe_changes(Exports& exports);
  void describe_queries(Exports& exports);
};

}  // namespace vuvodez
