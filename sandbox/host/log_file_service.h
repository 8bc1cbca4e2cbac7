// The log files of an Android or iOS host. Structured lines are buffered while the SDK asks for them to be
// saved, and land in "mivosdklogv1/<local date>_<number>.log" below the app's files directory.
#pragma once

#include <string>
#include <string_view>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class LogFileService final : public HostService {
 public:
  using HostService::HostService;
  void install() override;
  void on_restart() override;

  // The full path of a log file.
  std::string path_of(std::string_view name) const;
  // The file that is being written. It exists from its first flushed line on.
  const std::string& current_name();

  // Android's debug flag. On iOS the file "vuvodez.debug" stands for it.
  bool is_debugable = false;

 private:
  void install_android();
  void install_ios();

  void flush();
  void scroll();
  Value info_of(const std::string& name) const;
  Value listing(const Value& params);

  std::string buffer_;
  std::string current_;
  int files_begun_ = 0;
};

}  // namespace vuvodez::sandbox
