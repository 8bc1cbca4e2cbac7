// `profile`: a sampling profile of the SDK's own code during the start-up of cloud play on the device, for
// developers. It drives the host's profiler: output folder, options, start, stop with the top records in the
// host log, and a time prefix on the profiler's two files.
#pragma once

#include <string>

#include "vuvodez/core/module.h"

namespace vuvodez {

class ScriptProfile final : public Module {
 public:
  static constexpr int kDumpRecords = 20;

  using Module::Module;

  // Asks for the storage permission and, once granted, starts the profiler. Returns at once.
  void script_profile_start();
  void script_profile_stop();
  // In the phone's shared storage on Android, in the app's files elsewhere; empty while the host names no
  // files directory.
  std::string output_dir();
  // Puts the time in seconds and "." before the profiler's two file names in `dir`. Where an earlier profile
  // holds either name, "-1", "-2" and so on follow the time, so that no output replaces another.
  void prefix_outputs(const std::string& dir);
  // "------- dump profile -------" and a line for each record.
  static std::string dump_text(const Value& records);

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
