/*
 * Runs the host's profiler between a start and a stop call. Start waits for the storage
 * permission, makes the output folder and hands its path with fixed options to the host. Stop
 * fetches the records, logs them as text, shuts the profiler down and renames its two files. Both
 * ends get the folder from `output_dir`, so nothing has to be remembered between them.
 */
#include "vuvodez/cloud_game/debug/profile.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/permission.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/storage_guard.h"

namespace vuvodez {
namespace {

using namespace host_names;

constexpr std::string_view kTag = "profile";
constexpr std::string_view kSharedOutputDir = "/sdcard/vuvodez_profiler/log";
constexpr std::string_view kOutputFolder = "vuvodez_profiler";
// Begins with `&` because it is appended directly to the `log_path=` option.
constexpr std::string_view kOptions =
    "&bool_profile_dmtrace=false&bool_profile_record_item=false&bool_profile_optick=false"
    "&int_flamegraph_sample_per_sec=50";

std::string dump_line(size_t position, const Value& record) {
  char numbers[160];
  // The percent arrives as a fraction and is shown with four significant digits: 0.123456 prints
  // as 12.35%. `snprintf` cuts a text that is too long for the buffer and still terminates it.
  std::snprintf(numbers, sizeof numbers, " total:%fs ave:%fs percent:%.4g%%", record["all_cost"].number_or(0),
                record["ave_cost"].number_or(0), record["percent"].number_or(0) * 100);
  return concat("[", position, "] ", to_text(record["point"].or_if_nil("")),
                " name:", to_text(record["name"].or_if_nil("")), " file:[",
                to_text(record["flag"].or_if_nil("")), "]", to_text(record["source"].or_if_nil("")), ":",
                record["line"].integer_or(0), " count:", record["count"].integer_or(0), numbers);
}

}  // namespace

std::string ScriptProfile::dump_text(const Value& records) {
  std::string text = "------- dump profile -------";
  size_t position = 0;
  // The position is raised before use, so the first record is [1].
  for (const Value& record : records.items()) text += "\n" + dump_line(++position, record);
  return text;
}

void ScriptProfile::script_profile_start() {
  use<Permission>().check_permission_v2("android.permission.WRITE_EXTERNAL_STORAGE", [this](bool granted) {
    Log& log = use<Log>();
    if (!granted) {
      log.plain("profile_start: the storage permission is missing");
      return;
    }
    log.plain("profile_start begin");
    const std::string dir = output_dir();
    if (dir.empty()) return log.plain("profile_start: no folder for the outputs");
    // The folder is made before the profiler is told to write there.
    use<FileSystem>().process_make_dirs(dir);
    host().call(kProfilerInit, concat("log_path=", dir, kOptions));
    host().call(kProfilerStart);
    log.plain("profile_start end");
  });
}

void ScriptProfile::script_profile_stop() {
  Log& log = use<Log>();
  const Value records = host().call(kProfilerStop, kDumpRecords).first();
  log.plain(records.is_table() && !records.empty() ? dump_text(records) : "dump failed not records");
  // The records come from the stop call, so they are fetched before the profiler is destroyed;
  // renaming waits until both calls are done.
  host().call(kProfilerDestory);
  prefix_outputs(output_dir());
  log.plain("profile_stop end");
}

std::string ScriptProfile::output_dir() {
  if (on_android()) return std::string(kSharedOutputDir);
  const std::string dir = use<File>().to_fullpath(kOutputFolder);
  // An empty path is returned as it is, since adding "/log" would name a folder at the root.
  return dir.empty() ? dir : concat(dir, "/log");
}

void ScriptProfile::prefix_outputs(const std::string& dir) {
  FileSystem& files = use<FileSystem>();
  if (dir.empty() || !files.process_exists(dir)) return;
  const std::array names{kProfilerCallGraphFile, kProfilerFlameGraphFile};
  // A prefix is free when neither file name exists with it, so both files of one profile share a
  // prefix.
  const auto is_free = [&](const std::string& prefix) {
    return std::none_of(names.begin(), names.end(), [&](std::string_view name) {
      return files.process_exists(concat(dir, "/", prefix, name));
    });
  };
  std::string prefix = concat(sdk().wall_time(), ".");
  // If "100." is taken, "100-1." is tried, then "100-2."; the time is read anew in each round
  // while the number goes on.
  for (int n = 1; !is_free(prefix); ++n) prefix = concat(sdk().wall_time(), "-", n, ".");
  for (const std::string_view name : names) {
    const std::string renamed = concat(prefix, name);
    const std::string target = concat(dir, "/", renamed);
    // A rename that fails is left out of the log and does not stop the other file.
    if (use<StorageGuard>().rename_over(concat(dir, "/", name), target, kTag)) {
      use<Log>().plain("output => ", renamed);
    }
  }
}

void ScriptProfile::describe(Exports& exports) {
  exports.function("script_profile_start", &ScriptProfile::script_profile_start);
  exports.function("script_profile_stop", &ScriptProfile::script_profile_stop);
}

}  // namespace vuvodez
