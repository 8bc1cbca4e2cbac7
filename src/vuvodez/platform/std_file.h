// `stdfile`: file operations on full paths with nothing but the C library, for what the host does not offer.
// Everything is synchronous and streams in blocks; nothing throws. See file_result.h for the answers.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/platform/file_result.h"
#include "vuvodez/platform/file_stream.h"

namespace vuvodez {

class StdFile final : public Module {
 public:
  using PairOperation = std::function<FileResult(std::string_view src, std::string_view dst)>;
  using BlockReader = std::function<std::string(int64_t offset, size_t count)>;
  using Module::Module;

  // The message of a copy that failed before its destination was touched.
  static constexpr std::string_view kOriginOpenFailed = "origin file open failed";

  FileStream open(std::string_view path, FileStream::Mode mode = FileStream::Mode::kRead) const;
  // On Windows, the path in the ANSI code page, which is what the C library reads there. Nothing elsewhere,
  // when the host cannot convert it, or when the conversion changes what the path names: a best-fit character
  // that became ".", "/" or "\" would take a name that passed its checks somewhere else, so the converted
  // path must turn back into the very same text.
  std::optional<std::string> ansi_path(std::string_view path) const;
  // On Windows, why the system would open something other than the file that the path names: a component
  // that names a device ("CON", "nul.txt", "COM1") or loses its final dot or space. Nothing elsewhere.
  std::optional<std::string> windows_name_fault(std::string_view path) const;
  // The first fault of the paths of one operation.
  std::optional<std::string> windows_name_fault(std::initializer_list<std::string_view> paths) const;

  // Whether the path opens for reading. These two look at a regular file, or a name that is not there,
  // without opening it: the system's open and end position would only tell the same.
  bool exists(std::string_view path) const;
  FileStatus size_status(std::string_view path) const;
  // Options: {check_size, base_path}.
  FileStatus exists_status(std::string_view path, const Value& opts = {});

  // Both make the destination's parent directory. A file cannot be copied onto itself.
  FileResult rename(std::string_view src, std::string_view dst);
  FileResult copy(std::string_view src, std::string_view dst, bool need_override = true);
  // A file or an empty directory.
  FileResult remove(std::string_view path) const;

  FileDigest md5(std::string_view path);
  // The MD5 of `size` bytes that are read block by block; nothing when they end early.
  std::optional<std::string> digest(int64_t size, const BlockReader& read);

  // Makes the parent directory where the host can, and writes.
  FileResult write_file(std::string_view path, const Value& data, bool append = false, bool is_b64 = false);
  // Nothing where the host cannot make directories.
  std::optional<bool> make_dirs_if_supported(std::string_view directory);
  // Only writes.
  FileResult do_write_file(std::string_view path, const Value& data, bool append, bool is_b64);
  // The text that a write was given, decoded if `is_b64`; nil, after a log line, when there is none.
  Value bytes_to_write(const Value& data, bool is_b64);
  // The `append` argument of a write by name: true, or a number above 0.
  static bool appends(const Value& flag) { return flag.is_true() || flag.number_or(0) > 0; }

  // The batch forms of any single operation.
  void batch_src_dst_operation(const Value& files, const PairOperation& operation, const Callback& cb);
  void batch_md5_op(const Value& paths, const Callback& cb,
                    const std::function<FileDigest(std::string_view)>& digest_of);
  void batch_info_op(const Value& paths, const Callback& cb,
                     const std::function<FileStatus(std::string_view)>& status_of);

  void batch_rename(const Value& files, const Callback& cb);
  void batch_copy(const Value& files, const Callback& cb, bool need_override = true);
  void batch_md5(const Value& paths, const Callback& cb);
  void batch_info(const Value& paths, const Callback& cb, const Value& opts = {});

  // How often this Sdk has gone to the system's files itself: each look, opening, rename and removal. What a
  // download costs on the disk per file is counted in these.
  int64_t file_calls() const { return file_calls_; }

  void describe(Exports& exports) override;

 private:
  // The path as the system reads it, in one of two kept buffers that it holds only until the next call with
  // the same buffer: a look, a rename or an opening then allocates nothing.
  const std::string& system_path(std::string_view path, size_t buffer) const;
  FileResult copy_failure(int code, std::string_view message, std::string_view path);
  FileDigest md5_of(FileStream& file);
  void describe_batches(Exports& exports);

  mutable std::string kept_paths_[2];
  mutable int64_t file_calls_ = 0;
};

}  // namespace vuvodez
