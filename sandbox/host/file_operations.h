// What the host's file functions do, whatever the dialect. Results are the records that hosts answer.
#pragma once

#include <string_view>
#include <utility>

#include "sandbox/host/disk.h"

#include "vuvodez/core/sdk.h"
#include "vuvodez/core/value.h"

namespace vuvodez::sandbox {

class FileOperations {
 public:
  explicit FileOperations(disk::Device device) : device_(std::move(device)) {}

  // Each takes a file or a whole directory, and gives {succ} or {succ, code, msg}. A path that is already
  // gone counts as removed.
  Value remove(std::string_view path) const;
  Value rename(std::string_view src, std::string_view dst) const;
  Value copy(std::string_view src, std::string_view dst, bool need_override) const;

  // Each takes the request {files, ...} and gives the whole reply, laid out as the dialect has it.
  Value batch_remove(const Value& request) const;
  Value batch_rename(const Value& request) const;
  Value batch_copy(const Value& request) const;
  Value batch_md5(const Value& request) const;
  Value batch_info(const Value& request) const;

 private:
  disk::Device device_;
};

}  // namespace vuvodez::sandbox
