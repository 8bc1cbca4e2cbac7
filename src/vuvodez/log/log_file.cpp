/*
 * Looks after the host's log files: it opens logging once, rolls the current file on a timer, and
 * sends files by two roads. The batch road lists files, zips each on its own timer and sends it
 * through UploadLog; the other posts one raw file to a given URL. Both hold their file in
 * StorageGuard under an owner of their own until the upload is answered, while the owner kTag
 * holds the file that the host writes now. Deletion after an upload first asks the host for its
 * current file, so that this hold is fresh when the guard decides.
 */
#include "vuvodez/log/log_file.h"

#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/json.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/libs/header.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/libs/http_tracing.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/log/upload_log.h"
#include "vuvodez/platform/device_features.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/json_front.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/storage_guard.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#elog";
constexpr std::string_view kLogDirectory = "mivosdklogv1";
constexpr double kRollSize = 2 * kMebibyte;
constexpr Seconds kCheckInterval = 120s;
constexpr size_t kMostFilesPerUpload = 10;

// A missing or unreadable size counts as 0, so such a file is never rolled for its size.
double size_of(const Value& file_info) { return to_number(file_info["sizes"]).number_or(0); }

// Takes the answers of `count` uploads, and reports after the last.
Callback count_uploads(size_t count, Callback cb) {
  // The counters live in the closure, and each file answers through a copy of the Callback, so
  // those copies must share one closure for the total to be reached. With three files of which one
  // fails, the last answer reports suc_count 2 and finish_count 3. A count of 0 would never
  // report.
  return [count, cb = std::move(cb), succeeded = size_t{0}, finished = size_t{0}](bool ok) mutable {
    if (ok) ++succeeded;
    if (++finished == count) cb(true, map({{"suc_count", succeeded}, {"finish_count", finished}}));
  };
}

}  // namespace

void LogFile::init() {
  if (on_windows()) return;
  // The flag is set before the work starts, so a repeated call neither opens the log again nor
  // starts a second chain of checks.
  if (std::exchange(inited_, true)) {
    return use<Log>().debug(kTag, "already inited, just notify init success and return");
  }
  use<HostJson>().prepare();
  open_log_at_start();
  if (host().has("log2")) arm_check();
}

void LogFile::open_log_at_start() {
  Log& log = use<Log>();
  const Value is_debug = use<DeviceFeatures>().get_mv_debugable();
  log.plain("=======>mv_debugable:", is_debug);
  log.setup_mv_debugable(is_debug.truthy());
  // Debug mode wins: the log opens whatever the remote configuration says.
  if (is_debug.truthy()) return log.open_log(true);

  // A package with the performance monitor has its log switched by that.
  if (use<HttpTracing>().opentracing_enable()) return;
  const Value log_config = use<ConfigCenter>().get_config(NAMESPACE::VUVODEZ_CORE)["config"]["elog"];
  // Without an `elog` table the log stays as it was.
  if (log_config.is_table()) log.open_log_from_cc(log_config);
}

void LogFile::arm_check() {
  // The checks are a chain of one-shot timers, each arming the next. The first call here that
  // finds the log closed ends the chain.
  if (!use<Log>().is_log_open()) return;
  use<Timer>().once(kCheckInterval, [this] {
    check_current_file();
    arm_check();
  });
}

std::string local_time_text(int64_t seconds, const char* pattern) {
  const auto now = static_cast<std::time_t>(seconds);
  std::tm local{};
#ifdef _WIN32
  // The Windows function takes the result first and the time second, the reverse of the POSIX one.
  // Both fill the caller's own struct, not a shared static one.
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[64];
  // strftime returns the length written, or 0 when the text does not fit in the 64 bytes, which
  // makes the result an empty string. A date such as "2024-01-31" takes 10 characters.
  return {text, std::strftime(text, sizeof text, pattern, &local)};
}

std::string LogFile::today_str() const { return local_time_text(sdk().wall_time(), "%Y-%m-%d"); }

void LogFile::flush() { use<DeviceFeatures>().flush_log(); }

void LogFile::scroll_file_name() {
  // Only the holds under kTag end here; a file that an upload holds under its own owner stays held
  // through the roll.
  use<StorageGuard>().release_all(kTag);  // The host opens a new file, which is named when next asked.
  use<Log>().plain("scroll_file nearest:", sdk().wall_time());
  use<DeviceFeatures>().scroll_log_file();
}

void LogFile::check_current_file() {
  use<DeviceFeatures>().get_current_log_file(map(), [this](const Value& current) {
    // Without a table from the host there is nothing to judge, so neither the file nor the present
    // hold is touched.
    if (!current.is_table()) return;
    flush();
    // A file of exactly 2097152 bytes is not rolled yet, one of 2097153 is. Either the file is
    // rolled, which drops its hold, or the hold is renewed below.
    if (size_of(current) > kRollSize && current["file_name"].truthy()) return scroll_file_name();
    keep_current(current);
  });
}

void LogFile::keep_current(const Value& current) {
  const Value path = current["file_path"];
  if (!path.has_text() || path.text().empty()) return;  // The file kept before may still be current.
  StorageGuard& guard = use<StorageGuard>();
  // The owner kTag stands for one file at a time, so the old hold goes before the new one is
  // taken. The other way round, the release would drop the new hold as well.
  guard.release_all(kTag);
  guard.keep(kTag, path.text());
}

void LogFile::upload_files_with_date(std::string_view date, Callback cb) {
  // The view behind `date` may be gone by the time the host answers, so the closure owns a copy.
  use<DeviceFeatures>().get_log_file_infos(map({{"date_filter", date}}),
                                           [this, date = std::string(date), cb](const Value& listing) {
                                             use<Log>().debug(kTag, listing);
                                             use<Log>().debug(kTag, "u_date_str:", date);
                                             upload_listed(listing, cb);
                                           });
}

void LogFile::upload_files_today(Callback cb) { upload_files_with_date(today_str(), std::move(cb)); }

void LogFile::upload_all_logs(Callback cb) {
  use<DeviceFeatures>().get_log_file_infos(map(),
                                           [this, cb](const Value& listing) { upload_listed(listing, cb); });
}

void LogFile::upload_listed(const Value& listing, const Callback& cb) {
  std::vector<Value> files;
  for (const Value& file : listing["data"].items()) {
    // Entries without a text name and path are skipped and do not count towards the limit. With
    // twelve usable entries the first ten are taken, and the others wait for a later call.
    if (file["file_name"].is_text() && file["file_path"].is_text()) files.push_back(file);
    if (files.size() < kMostFilesPerUpload) continue;
    use<Log>().debug(kTag, "upload_all_logs limit 10 files");
    break;
  }
  if (files.empty()) {
    // Answered here because count_uploads reports only when an upload finishes. The current file
    // is not rolled either.
    cb(true, map({{"suc_count", 0}, {"finish_count", 0}}));
    return;
  }

  const Callback on_finished = count_uploads(files.size(), cb);
  // Each file stays until this batch has zipped and sent it; its own deletion comes after, once the host has
  // named its current file.
  int position = 0;
  for (const Value& file : files) {
    ++position;
    // Every file is held before the first timer fires, so another upload that ends meanwhile
    // cannot delete one still waiting its turn.
    const Callback finished = kept_until_answered(file["file_path"].text(), on_finished);
    // The position is both the delay and the index sent: the third file starts after 3 seconds
    // with index 3. The starts are spaced but do not wait for one another, so slow uploads
    // overlap. Even the first starts after the roll below has been requested.
    use<Timer>().once(Seconds(position), [this, file, position, finished] {
      compress_log_file(file["file_path"].text(), file["file_name"].text(), position, finished);
    });
  }
  scroll_file_name();  // New lines must not go into a file that is being zipped.
}

void LogFile::compress_log_file(std::string_view file_path, std::string_view file_name,
                                std::optional<int> index, Callback cb) {
  // The zip is written beside the log, so "x.log" yields "x.log.zip". upload_file relies on that
  // naming when it decides whether the log may be deleted.
  use<FileSystem>().zip(
      file_path, file_name, concat(file_path, ".zip"),
      [this, name = std::string(file_name), index, cb](const Value& ok, const Value& zip_path) {
        if (ok.is_true()) return upload_file(zip_path, name, index, cb);
        cb(false, -1, concat("compress_log_file fail, index:", index));
      });
}

Callback LogFile::kept_until_answered(const std::string& path, Callback cb) {
  // The counter makes each owner unique, as in "base#elog upload 1". Two uploads of one file hold
  // it separately, and the end of the first does not release it for the second.
  const std::string owner = concat(kTag, " upload ", ++uploads_);
  use<StorageGuard>().keep(owner, path);
  return [this, owner, cb](Args answer) {
    // The hold ends before the callback runs, so whatever follows the answer no longer meets it.
    // An upload that is never answered keeps its path held.
    use<StorageGuard>().release_all(owner);
    cb.apply(answer);
  };
}

void LogFile::upload_file(const Value& zip_path, std::string_view file_name, std::optional<int> index,
                          Callback cb) {
  // A missing path is reported through the callback, at a later tick, like any other failed
  // upload.
  if (!zip_path.has_text()) {
    use<HostCalls>().answer_later(std::move(cb),
                                  {false, -1, concat("upload_client_log fail path is nil:", index)});
    return;
  }
  const auto on_answer = [this, zip = zip_path.text(), name = std::string(file_name), index, cb](bool ok) {
    // For the log "a.log", only "a.log.zip" directly in the log directory allows the deletion. A
    // zip from elsewhere has no name there, and an empty optional equals no text.
    if (ok) {
      use<Log>().debug(kTag, "upload_client_log_v2 suc");
      // Only the log whose own zip was sent goes.
      if (name_in_log_directory(zip) == concat(name, ".zip")) remove_sent(name);
      cb(true, index);
    } else {
      // Nothing is removed on failure, so the log stays available for another attempt.
      use<Log>().debug(kTag, "upload_client_log_v2 fail");
      cb(false, -1, concat("upload_client_log fail index:", index));
    }
  };
  // An upload without an index is sent as 0, which no file of a batch uses, since those count from
  // 1.
  use<UploadLog>().upload_client_log_v2(zip_path.text(), upload_ext_params(index.value_or(0)), on_answer);
}

Value LogFile::upload_ext_params(int index) {
  const Value user = use<Session>().USER_INFO.get();
  // A user without a `platform` is reported under the package's channel.
  const Value user_type =
      user["platform"].has_text() ? user["platform"] : Value(use<PackageMeta>().get_channel());
  return map(
      {{"account_info", map({{"accountId", user["uid"]}, {"chuid", user["pid"]}, {"chUserType", user_type}})},
       {"from_info", "mivo.sdk"},
       {"log_package_id", sdk().uuid()},
       {"log_package_index", index}});
}

// Takes a bare name, not a path. Unlike the deletion after an upload, it does not ask the host for
// its current file first.
void LogFile::del_log_file(std::string_view file_name) {
  remove_from_log_directory(file_name);
  remove_from_log_directory(concat(file_name, ".zip"));
}

void LogFile::remove_sent(const std::string& file_name) {
  remove_from_log_directory(concat(file_name, ".zip"));  // Made for the upload; the host never writes it.
  remove_unless_current(file_name);
}

void LogFile::remove_unless_current(const std::string& file_name) {
  use<DeviceFeatures>().get_current_log_file(map(), [this, file_name](const Value& current) {
    // The host may still write the file that was sent: while it cannot say which file it writes, that stays.
    if (!current["file_path"].has_text()) return;
    // The hold must be renewed before the removal: if the host still writes this very file, the
    // guard then knows it and keeps it.
    keep_current(current);
    remove_from_log_directory(file_name);
  });
}

void LogFile::remove_from_log_directory(std::string_view file_name) {
  // The name is joined to the log directory as it stands, and one with a separator could lead out
  // of it, so the check comes before the join.
  if (!Path::is_plain_name(file_name))
    return use<Log>().warn(kTag, "not the name of a log file: ", file_name);
  use<StorageGuard>().remove(use<File>().to_fullpath(concat(kLogDirectory, '/', file_name)), kTag);
}

std::optional<std::string> LogFile::name_in_log_directory(std::string_view path) {
  const Path& paths = use<Path>();
  // Both sides are brought to normal form, so that two spellings of the same directory compare
  // equal.
  const std::string directory = paths.normal_form(use<File>().to_fullpath(kLogDirectory));
  Path::Split file = Path::parent_dir(paths.normal_form(path));
  // A file in a subdirectory has a different parent and yields nothing. An empty directory is
  // ruled out first, as it could otherwise match a path that has no parent.
  if (directory.empty() || paths.normal_form(file.parent) != directory) return std::nullopt;
  return std::move(file.name);
}

void LogFile::upload_log_to_dorix(const Value& url, const Value& params, const Value& log_file_path,
                                  const Value& log_file_name, const Value& opts, Callback cb) {
  // A missing callback is an Error at once, because there is nobody to answer.
  require(static_cast<bool>(cb), "upload_log_to_dorix needs a callback");
  // What this OS or host lacks, and paths that are no text, fail at the next tick.
  HostCalls& calls = use<HostCalls>();
  // The first test that fails decides the code, so bad paths on Windows still answer
  // CODE_NOT_SUPPORT.
  if (on_windows() || !use<HttpTracing>().opentracing_enable()) {
    calls.answer_later(cb, {false, DORIX_ERROR::CODE_NOT_SUPPORT, "sdk not support"});
  } else if (!host().has(host_names::kJsonBinding)) {
    calls.answer_later(cb, {false, DORIX_ERROR::CODE_NOT_SUPPORT, "sdk version not support"});
  } else if (!log_file_path.is_text() || !log_file_name.is_text()) {
    calls.answer_later(
        cb, {false, DORIX_ERROR::CODE_ERROR_PARAMS, "log_file_path and log_file_name should not be nil"});
  } else {
    // Unlike the cases above, a URL that is no text is thrown as an Error. It is tested last, so
    // an unsupported host is reported first.
    require(url.is_text(), "upload_log_to_dorix needs a URL");
    flush();
    // The hold starts before the host is asked, so the file cannot be removed by another upload in
    // between. From here on `answer` takes the place of `cb`, since only it ends the hold.
    const Callback answer = kept_until_answered(log_file_path.text(), cb);
    use<DeviceFeatures>().get_current_log_file(map(), [=, this](const Value& current) {
      const Path& paths = use<Path>();
      const bool is_named = current["file_path"].has_text();
      const bool is_current = is_named && paths.normal_form(current["file_path"].text()) ==
                                              paths.normal_form(log_file_path.text());
      // Only a current file with content is rolled. A current file of size 0 is sent as it is and
      // stays even with `delete_after_upload`; a rolled one, or an older file, may go.
      const bool rolled = is_current && size_of(current) > 0;
      if (rolled) {
        // The roll drops the kTag hold on this file, but the hold of this upload still protects it
        // until the answer.
        scroll_file_name();
      } else {
        keep_current(current);
      }
      // The host may still write into a current file that was not rolled, so that one stays, as does any
      // file while the host cannot name the current one, by no path or an empty one.
      const bool deletable = opts["delete_after_upload"].truthy() && is_named && (rolled || !is_current);
      post_to_ingester(url.text(), params, log_file_path.text(), log_file_name.text(), deletable, answer);
    });
  }
}

void LogFile::post_to_ingester(const std::string& url, const Value& params, const std::string& path,
                               const std::string& name, bool delete_after_upload, const Callback& cb) {
  NativeBuildFormData form;
  form.add_file("log_file", path, kOctetStream, name);
  // Without a `form_header` table the part is left out; a table that JSON cannot carry is sent as
  // "{}".
  if (params["form_header"].is_table())
    form.add_part("resource", json::encode(params["form_header"]).value_or("{}"));

  const Header headers = Header::New(sdk(), params["http_header"]);
  // A type from the caller's `http_header` would replace the form's, whose boundary the receiver
  // needs to split the parts.
  headers.set("Content-Type", {});  // The form has its own.
  const Value request = map({{"safe_formdata", form.get_part()}, {"headers", headers.to_value()}});
  // The parts travel in `safe_formdata` of the request, while the body argument is the form's
  // empty one.
  use<HttpClient>().post(url, request, form.content_type(), form.empty_body(),
                         [=, this](const Value& response) {
                           // Only 200 counts as sent; a 204 is answered as a failure with code
                           // 204, and a response without a status with -1.
                           if (response["status"] != 200) {
                             cb(false, response["status"].or_else(-1), response["body"].text());
                             return;
                           }
                           // The answer comes before the deletion because it also ends this
                           // upload's hold, which would otherwise still cover the file about to be
                           // removed.
                           cb(true, map({{"log_file_path", path}, {"log_file_name", name}}));
                           if (!delete_after_upload) return;
                           // A file sent from anywhere but the log directory is the caller's. A host that
                           // did not roll on still writes the one it sent.
                           if (const auto sent = name_in_log_directory(path)) remove_unless_current(*sent);
                         });
}

void LogFile::describe(Exports& exports) {
  exports.function("init", &LogFile::init);
  exports.function("today_str", &LogFile::today_str);
  exports.function("flush", &LogFile::flush);
  exports.function("scroll_file_name", &LogFile::scroll_file_name);
  exports.function("check_current_file", &LogFile::check_current_file);
  exports.function("upload_files_with_date", &LogFile::upload_files_with_date);
  exports.function("upload_files_today", &LogFile::upload_files_today);
  exports.function("upload_all_logs", &LogFile::upload_all_logs);
  // The steps take string views, so these wrappers unpack the Values of the exported call.
  exports.function("compress_log_file",
                   [this](const Value& path, const Value& name, std::optional<int> index, Callback cb) {
                     compress_log_file(path.text(), name.text(), index, std::move(cb));
                   });
  exports.function("upload_file",
                   [this](const Value& zip_path, const Value& name, std::optional<int> index, Callback cb) {
                     // `zip_path` stays a Value here, so that a nil one reaches the check in
                     // upload_file and is answered through the callback.
                     upload_file(zip_path, name.text(), index, std::move(cb));
                   });
  exports.function("del_log_file", &LogFile::del_log_file);
  exports.function("upload_log_to_dorix", &LogFile::upload_log_to_dorix);
}

}  // namespace vuvodez
