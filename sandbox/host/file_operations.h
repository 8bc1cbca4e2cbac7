// What the host's file functions do, whatever the dialect. Results are the records that hosts answer.
#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "sandbox/host/disk.h"
#include "vuvodez/core/sdk.h"
#include "vuvodez/core/value.h"

namespace vuvodez::sandbox {

class FileOperations {
 public:
  // `change` tells what is left of each change, as SandboxHost::next_file_change does.
  explicit FileOperations(disk::Device device, std::function<FileChange()> change = {})
      : device_(std::move(device)), change_(std::move(change)) {}

  // Each takes a file or a whole directory, and gives {succ} or {succ, code, msg}. A path that is already
  // gone counts as removed. A change that a kill cuts short is not made, and answers as if it had been.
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
  bool is_lost() const { return change_ && change_() != FileChange::kWhole; }

  disk::Device device_;
  std::function<FileChange()> change_;
};

}  // namespace vuvodez::sandbox
