// What file operations answer. Codes are those of MIVO_LIB_ERROR, or the host's own.
//
// Batches answer through a callback, before or after the call returns, and go on after a failed entry:
//   rename, copy, remove  cb(true) or cb(false, code, message, {source path: {code, msg}})
//   MD5                   cb(true, {path: digest}) or cb(false, code, message, digests, failures)
//   status                cb({path: {exists, size}})
//   listing               cb([{path, is_dir}]), or cb() where the host cannot list
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/callback.h"

namespace vuvodez {

struct FileResult {
  static FileResult success() { return {.ok = true}; }
  static FileResult written(std::string_view path) { return {.ok = true, .path = std::string(path)}; }
  static FileResult failure(int code = 0, std::string_view message = {});
  // From a host's (success, code, message).
  static FileResult of(Args results);

  explicit operator bool() const { return ok; }
  // As the bridges answer: (true), (true, path), (false) or (false, code, message).
  Values values() const;

  bool ok = false;
  int code = 0;  // 0 when the failure has none.
  std::string message;
  std::string path;  // Of a written file, where the platform tells it.
};

struct FileDigest {
  static FileDigest failed(int code, std::string_view message);

  explicit operator bool() const { return !hex.empty(); }
  // As the bridges answer: (digest) or (nil, code, message).
  Values values() const;

  std::string hex;  // The MD5; empty after a failure.
  FileResult failure;
};

struct FileStatus {
  explicit operator bool() const { return exists; }
  Value to_value() const;

  bool exists = false;
  std::optional<int64_t> size;  // Only of an existing file; -1 when it cannot be read.
};

// Gathers the failed entries of a batch. The last one gives the batch its code and message.
class BatchFailures {
 public:
  // A success adds nothing.
  void add(const Value& path, const FileResult& result);
  bool empty() const { return by_path_.empty(); }
  const FileResult& last() const { return last_; }
  const Value& by_path() const { return by_path_; }

  // The answer of a rename, copy or remove batch.
  void report(const Callback& cb) const;

 private:
  FileResult last_;
  Value by_path_ = map();
};

}  // namespace vuvodez
