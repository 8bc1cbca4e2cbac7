// The platform's files: reading and writing, packaged resources, archives, and the `process_` primitives on
// full paths behind File (libs/file.h), which is what components use to rename, copy, remove, hash and list.
//
// A host with batch support takes a whole list in one call; on an older one the same work is done by single
// calls or by StdFile. The choice is made once, at load. file_result.h gives the shapes of the answers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/module.h"
#include "vuvodez/platform/file_result.h"

namespace vuvodez {

class FileSystem : public Module {
 public:
  using Module::Module;
  static std::unique_ptr<FileSystem> create(Sdk& sdk);

  // --- Places ---

  // "\" on Windows, else "/".
  std::string_view sep() const;
  std::string join(const std::vector<std::string>& parts) const;
  // Up to and including the last separator; a path without one is returned whole.
  std::string dirname(std::string_view path) const;

  // The app's files directory, below which relative paths lie. Empty while the host names none.
  const std::string& get_ext_file_dir();
  // Android: {internal_app_root_dir, external_app_files_dir}. Windows: {program_private_dir, program_dir}.
  // Nil on iOS.
  virtual Value get_sys_dirs();

  // --- Whole files. A `name` is relative to the app's files directory. ---

  // `from_bundle` counts on iOS only, where it reads the name from the app's package.
  virtual std::optional<std::string> readfile(std::string_view name, bool from_bundle = false) = 0;
  virtual std::optional<std::string> readfile_fullpath(std::string_view path);

  // Both make the parent directory, and fail when `data` is not a text (or not base64, with `is_b64`). On
  // Windows `writefile` does not decode.
  virtual FileResult writefile(std::string_view name, const Value& data, bool append = false,
                               bool is_b64 = false) = 0;
  virtual FileResult writefile_fullpath(std::string_view path, const Value& data, bool append = false,
                                        bool is_b64 = false) = 0;

  // --- Packaged resources and archives. Each answers cb({succ, msg}) unless it says otherwise. ---

  virtual bool is_support_handling_file_cache() = 0;
  // Copies `src` out of the app's package to the relative `dst`. Windows answers cb(false, "not support").
  virtual void release_bundle_res(std::string_view src, std::string_view dst, Callback cb) = 0;
  // Packs the file at the full path `src`, under `file_name`, into the archive `dst`: cb(true, its path) or
  // cb(false, -1, message). Windows makes no archives, and answers that failure at the next tick.
  virtual void zip(std::string_view src, std::optional<std::string_view> file_name, std::string_view dst,
                   Callback cb);

  // Android and iOS only: an Error on Windows, where Zip (libs/zip.h) extracts archives.
  virtual void unzip(std::string_view src, std::string_view dst, Callback cb);
  virtual void unzip_full_path(std::string_view src, std::string_view dst, Callback cb);
  // The record also holds the `size` of the file at the relative path.
  virtual void size(std::string_view path, Callback cb);
  // The host's own digest of the file at a full path.
  virtual FileDigest file_md5(std::string_view path);

  // --- Primitives on full paths ---

  virtual bool process_exists(std::string_view path) = 0;
  // Always false on a host without batch support.
  virtual FileResult process_is_directory(std::string_view path) = 0;
  virtual bool process_make_dirs(std::string_view path) = 0;
  virtual FileResult process_remove(std::string_view path) = 0;
  virtual FileResult process_rename(std::string_view src, std::string_view dst) = 0;
  // An existing destination is replaced unless `override` of the options is false.
  virtual FileResult process_copy(std::string_view src, std::string_view dst, const Value& opts = {}) = 0;
  virtual FileDigest process_md5(std::string_view path) = 0;

  // A full path as the host resolves it: what exists of it followed through links and second names, the
  // rest appended as given.
  struct Resolved {
    enum class Kind { kResolved, kFailed, kUnsupported };
    Kind kind;
    std::string path;  // When resolved.
  };
  virtual Resolved process_resolve(std::string_view path) = 0;

  void process_batch_remove(const Value& paths, Callback cb);
  // `files` maps sources to destinations.
  void process_batch_rename(const Value& files, Callback cb);
  void process_batch_copy(const Value& files, Callback cb, const Value& opts = {});
  void process_batch_md5(const Value& paths, Callback cb);
  // Options: {check_size, base_path}.
  void process_batch_info(const Value& paths, Callback cb, const Value& opts = {});

  virtual void process_list_directory(std::string_view path, bool recursive, Callback cb) = 0;
  virtual void process_list_bundle(std::string_view path, bool recursive, Callback cb) = 0;

  void load() override;
  void describe(Exports& exports) override;

 protected:
  enum class Batch { kRemove, kRename, kCopy, kMd5, kInfo };
  // The code of every failed zip.
  static constexpr int kZipFailed = -1;

  bool has_batches() const { return has_batches_; }
  void forget_ext_file_dir() { ext_file_dir_.clear(); }
  static bool overrides(const Value& opts) { return !opts["override"].is_false(); }
  static FileResult removal_failure();
  std::optional<std::string> read_through(std::string_view reader, std::string_view path);
  // The answer of a host's resolving function, which gives a text or nothing.
  Resolved resolve_by_function(std::string_view path);
  virtual std::string ask_ext_file_dir() = 0;

 private:
  // Hands a batch to the host: cb(its reply record).
  virtual void send_batch(Batch batch, const Value& request, Callback cb) = 0;
  virtual void report_statuses(const Value& reply, const Callback& cb) const = 0;
  // One entry of a status batch on a host without batch support.
  virtual FileStatus status_of(std::string_view path, const Value& opts);

  void send_changes(Batch batch, const Value& request, Callback cb);
  // Sends a rename or copy of {source = destination}; a map whose entries are not both texts fails at the
  // next tick with each such entry in `result_ext`, since a host may refuse it without ever answering.
  void send_pairs(Batch batch, const Value& request, Callback cb);
  void describe_primitives(Exports& exports);

  bool has_batches_ = false;
  std::string ext_file_dir_;
};

}  // namespace vuvodez
