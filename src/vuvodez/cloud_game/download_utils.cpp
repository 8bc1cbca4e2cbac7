/*
 * Downloads files into one folder, with retries, pause, checks and a speed measurement, and keeps
 * the stored record of how far the game's resources are for the running version. A download is
 * written to a temporary file beside its target, checked, and then renamed over the target; a
 * failure goes back through a timer until the retries are used up. `init` has to run first, since
 * it sets the folder in which names are resolved. The file list and its backup are registered with
 * the storage guard across version changes.
 */
#include "vuvodez/cloud_game/download_utils.h"

#include <cmath>

#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_install_pkg_manager.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/odr/demand_res_manager.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/platform/file_stream.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/res/http_res_utils.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/storage_guard.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_game#download_utils";
constexpr int kMaxRetries = 3;
constexpr Seconds kRetryDelay{1};
constexpr Seconds kPauseStep{1};
// Appended to the full target name, so "a.pak" is first written as "a.pak_dl_bak_" in the same
// folder.
constexpr std::string_view kTempSuffix = "_dl_bak_";

// In pieces: a folder opens for reading on some systems and reports a size of many exabytes.
std::optional<std::string> read_whole(const std::string& path) {
  constexpr size_t kPiece = 1 << 20;
  FileStream stream(path, FileStream::Mode::kRead);
  std::string bytes;
  while (stream) {
    const std::string piece = stream.read(kPiece);
    bytes += piece;
    // A short piece marks the end. A file of exactly two pieces therefore takes a third read,
    // which comes back empty.
    if (piece.size() < kPiece) break;
  }
  // A stream that failed gives no value even if some pieces were read, so a partial text is not
  // taken for the whole file. An empty file gives an empty text instead.
  if (!stream) return std::nullopt;
  return bytes;
}

}  // namespace

Value cloud_res_states_table() {
  return map({{"FINISH", CLOUD_RES_STATE::FINISH},
              {"DOWNLOADING", CLOUD_RES_STATE::DOWNLOADING},
              {"UPDATING", CLOUD_RES_STATE::UPDATING},
              {"DISABLE", CLOUD_RES_STATE::DISABLE}});
}

Value cloud_state_keys_table() {
  return map({{"STATE", CLOUD_STATE_KEY::STATE}, {"VERSION_NAME", CLOUD_STATE_KEY::VERSION_NAME}});
}

void DownloadUtils::init(std::string_view download_folder) {
  // File names are joined to this by plain concatenation, so the folder must bring its trailing
  // separator: "data/" and "a.pak" give "data/a.pak".
  download_folder_ = std::string(download_folder);
  finish_flg_folder_ = get_parent_folder(download_folder);
  if (on_windows()) {
    std::string folder(download_folder);
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    use<FileSystem>().process_make_dirs(folder);
  }
  // A backup that an earlier run left is the only copy of the list that names the files it downloaded.
  StorageGuard& guard = use<StorageGuard>();
  // Claims from an earlier `init` are dropped first, so a change of folder leaves none on the old
  // paths.
  guard.release_all(kStorageOwner);
  const std::string backup = get_backup_file_name(*download_folder_ + std::string(RES_FILE_LIST));
  // Opening the file for reading serves as the test that it exists.
  if (FileStream(backup, FileStream::Mode::kRead)) guard.keep(kStorageOwner, backup);
}

// The state of one download over all its attempts. The timer and request callbacks share ownership
// of it, so it lives until the last pending step is over. `temp` is what an attempt writes, `dest`
// what the final rename replaces, and `retries` counts the failed attempts.
struct DownloadUtils::Download {
  Value url;
  std::string file;
  Callback ok_cb;
  Callback fail_cb;
  Value size;
  Value md5;
  Callback on_progress;
  int retries = 0;
  int64_t last_percent = 0;
  std::string temp;
  std::string dest;
};

void DownloadUtils::down_file(const Value& url, const Value& file, Callback ok_cb, Callback fail_cb,
                              const Value& file_size, const Value& file_md5, Callback on_download_progress) {
  // Bad input is answered through `fail_cb` before a job exists, so it is neither retried nor
  // delayed by a pause.
  if (!download_folder_ || !url.has_text() || !file.has_text()) {
    return fail_cb(CLOUD_GAME_ERROR_CODES::PARAMETER_INVALID, "no download folder, url or file"), void();
  }
  if (!inside(file.text())) {
    return fail_cb(CLOUD_GAME_ERROR_CODES::PARAMETER_INVALID, kLeavesFolder), void();
  }
  auto job = std::make_shared<Download>();
  job->url = url;
  job->file = file.text();
  job->ok_cb = std::move(ok_cb);
  job->fail_cb = std::move(fail_cb);
  job->size = file_size;
  job->md5 = file_md5;
  job->on_progress = std::move(on_download_progress);
  job->dest = *download_folder_ + job->file;
  job->temp = job->dest + std::string(kTempSuffix);
  attempt_when_unpaused(job);
}

// The pause is tested before each attempt, and while it is set the test is repeated every
// `kPauseStep`. A transfer that is already running is not stopped here; a retry that falls due
// during the pause waits like a new download.
void DownloadUtils::attempt_when_unpaused(const std::shared_ptr<Download>& job) {
  if (!paused_) return on_windows() ? attempt_windows(job) : attempt(job);
  use<Timer>().once(kPauseStep, [this, job] { attempt_when_unpaused(job); });
}

void DownloadUtils::attempt(const std::shared_ptr<Download>& job) {
  // Progress starts again with each attempt, so a retry reports its percents from the beginning.
  job->last_percent = 0;
  // A limit that is infinite or not a number is sent as -1.
  const double kps = use<CloudConfig>().get_http_kps_limit();
  const Value request =
      map({{"file", job->temp},
           {"kps_limit", std::isfinite(kps) ? kps : -1.0},
           {"interval_limit", use<CloudConfig>().HttpIntervalLimit},
           {"checksum", job->md5.has_text() ? job->md5 : Value()},
           {"progress", Callback([this, job](Args values) { on_progress(*job, values); })}});
  // The callbacks hold `job`, which keeps it alive until the transfer ends.
  use<HttpClient>().get(job->url.text(), request,
                        [this, job](const Value& response) { on_transfer_end(job, response); });
}

void DownloadUtils::attempt_windows(const std::shared_ptr<Download>& job) {
  // The PC host answers with the body; the layer writes it and checks it as the other hosts do.
  use<HttpClient>().get(job->url.text(), map({{"raw_body", true}}), [this, job](const Value& response) {
    const Value status = response["status"];
    // Status 0 is a failure on this path, although `on_transfer_end` accepts it.
    if (status != 200) return on_attempt_failed(job, status, "");
    // The PC host writes nothing itself, so a file in a sub-folder needs its folder first.
    std::string parent = get_parent_folder(job->temp);
    // The parent folder ends in a separator, which is removed before the folder is made.
    if (!parent.empty()) parent.pop_back();
    use<FileSystem>().process_make_dirs(parent);
    FileStream stream(job->temp, FileStream::Mode::kReplace);
    const Value body = response["body"];
    // A body that is no text is written as nothing; the size check then rejects the file if a size
    // other than 0 was given.
    const bool written = stream && stream.write(body.is_text() ? std::string_view(body.text()) : "");
    // `close` stands first in the condition, so the stream is closed even after a failed write,
    // and a failure to close counts as a failed write.
    if (!stream.close() || !written) {
      return on_attempt_failed(job, VUVODEZ_ERROR_CODES::RES_DOWNLOAD_RENAME_FAILED,
                               concat("write failed: ", stream.error()));
    }
    // From here the written file takes the same checks and the same rename as a transfer that the
    // host stored itself.
    on_transfer_end(job, map({{"status", 200}}));
  });
}

// Returns the error code and message of the first check that fails, or nothing if the file may be
// used. Without a numeric size the size is not checked. The MD5 is computed here on Windows alone,
// because `attempt` passes the checksum along with the request.
std::optional<std::pair<int, std::string>> DownloadUtils::check_finished_file(const Download& job) {
  if (job.size.is_number() && !check_file_valid(job.temp, job.size)) {
    return std::pair{DOWNLOAD_ERROR_CODES::DOWNFINISH_FILE_INVALID, std::string("file size invalid")};
  }
  if (on_windows() && job.md5.has_text()) {
    const std::optional<std::string> actual = use<HttpResUtils>().check_file_md5(job.temp);
    // A file whose MD5 cannot be computed counts as a mismatch. The expected value is put in lower
    // case before the comparison, so "AB12" matches an actual "ab12".
    if (!actual || *actual != to_lower(job.md5.text())) {
      return std::pair{VUVODEZ_ERROR_CODES::RES_DOWNLOAD_MD5_MISMATCH, std::string("file md5 mismatch")};
    }
  }
  return std::nullopt;
}

void DownloadUtils::on_transfer_end(const std::shared_ptr<Download>& job, const Value& response) {
  const Value status = response["status"];
  // Both 200 and 0 count as a finished transfer, and the file still has to pass the checks below.
  if (status != 200 && status != 0) {
    const Value body = response["body"];
    return on_attempt_failed(job, status, body.is_text() ? body : Value(""));
  }
  // The checks come before the rename, so a file that fails them leaves the existing target
  // untouched.
  if (const auto invalid = check_finished_file(*job)) {
    return on_attempt_failed(job, invalid->first, invalid->second);
  }
  // The rename replaces the old file in one step; until it succeeds, the old file stays.
  HttpResUtils& utils = use<HttpResUtils>();
  // A target that has to be kept is not renamed over; this uses up an attempt like any other
  // failure.
  if (const auto kept = utils.kept_destination(job->dest, kStorageOwner)) {
    return on_attempt_failed(job, VUVODEZ_ERROR_CODES::RES_DOWNLOAD_RENAME_FAILED, concat("kept: ", *kept));
  }
  const auto [renamed, detail] = utils.os_rename(job->temp, job->dest);
  if (!renamed) {
    return on_attempt_failed(job, VUVODEZ_ERROR_CODES::RES_DOWNLOAD_RENAME_FAILED,
                             concat("rename failed: ", detail));
  }
  // The caller gets the name as it was given to `down_file`, not the full path.
  job->ok_cb(job->file);
}

void DownloadUtils::on_attempt_failed(const std::shared_ptr<Download>& job, const Value& code,
                                      const Value& message) {
  use<Log>().warn(kTag, "download failed: ", job->file, ", code: ", code, ", msg: ", message);
  // The host's checksum check, or ours where the host leaves it to us.
  if (code == VUVODEZ_ERROR_CODES::RES_DOWNLOAD_MD5_MISMATCH) {
    use<CloudStat>().stat_action_fail("mini_request_file_md5_mismatch", job->url, code, "md5 mismatch");
  }
  job->retries += 1;
  // The count is raised first, so failures 1, 2 and 3 lead to another attempt and the fourth calls
  // `fail_cb` with its own code and message.
  if (job->retries > kMaxRetries) return job->fail_cb(code, message), void();
  use<Timer>().once(kRetryDelay, [this, job] { attempt_when_unpaused(job); });
}

// The host's values hold the path at index 1, the received bytes at 2 and the total at 3. Without
// a positive total there is no percent, and the event does not count for the speed either.
void DownloadUtils::on_progress(Download& job, Args values) {
  const int64_t received = values[2].integer_or(0);
  const int64_t total = values[3].integer_or(0);
  if (total <= 0) return use<Log>().error(kTag, "progress without a total: ", job.file);
  const int64_t percent = percent_of(received, total);
  // Events that come to the same percent lead to one call. Since the stored percent starts at 0, a
  // first event at 0 is not passed on.
  if (percent != job.last_percent) {
    job.last_percent = percent;
    job.on_progress(percent);
  }
  measure_speed(values[1].text_or(job.temp), received, total);
}

// Measures one speed over all files in progress. With 1000 bytes counted at time 10 and 5000 at
// time 12, the speed is (5000 - 1000) / 2 = 2000.
void DownloadUtils::measure_speed(const std::string& path, int64_t received, int64_t total) {
  received_[path] = received;
  if (received == total) completed_.insert(path);
  const int64_t now = use<ServerTime>().time();
  // The first call just starts the clock: the difference below is then 0 and the method returns.
  if (measured_at_ == 0) measured_at_ = now;
  // This also keeps the divisor at 1 or more, and it covers a clock that was set back.
  if (now - measured_at_ < 1) return;
  int64_t sum = 0;
  for (const auto& [_, bytes] : received_) sum += bytes;
  const int64_t speed = (sum - measured_bytes_) / (now - measured_at_);
  measured_at_ = now;
  // Finished files leave the sum after the speed has been computed, so their last bytes still
  // count. If 3000 of the 5000 bytes belong to a finished file, the next measurement starts from
  // 2000 and is not pushed down by the removal.
  for (const std::string& done : completed_) {
    sum -= received_[done];
    received_.erase(done);
  }
  completed_.clear();
  measured_bytes_ = sum;
  // A retry that starts its file again can make the sum fall, which gives a negative speed; such a
  // value, zero or an unchanged speed is not announced. The measuring point has already moved on
  // by then.
  if (speed <= 0 || speed == speed_) return;
  speed_ = speed;
  speed_listener_(speed);
}

void DownloadUtils::down_file_by_urls(const Value& urls, Callback ok_cb, Callback fail_cb) {
  if (!urls.is_list() || urls.empty()) return fail_cb("can't find file:"), void();
  try_urls(urls, 0, std::move(ok_cb), std::move(fail_cb));
}

// Tries the URLs in order, one at a time. Each gets the full set of retries from `down_file`
// before the next one has its turn.
void DownloadUtils::try_urls(const Value& urls, size_t index, Callback ok_cb, Callback fail_cb) {
  const auto [base, name] = split_url(to_text(urls.at(index)));
  // Holds copies of all it needs, because the failure arrives after this call has returned. With
  // three URLs, failures at index 0 and 1 go on to the next, and a failure at index 2 reports the
  // name taken from the last URL.
  const auto next = [this, urls, index, ok_cb, fail_cb, name = name](Args) {
    if (index + 1 < urls.size()) return try_urls(urls, index + 1, ok_cb, fail_cb);
    fail_cb(concat("can't find file:", name));
  };
  // `down_file` refuses a name that leaves the download folder, and the next URL is tried.
  down_file(
      urls.at(index), name, [ok_cb, base = base, name = name](Args) { ok_cb(base, name); }, next);
}

std::pair<std::string, std::string> DownloadUtils::split_url(std::string_view full_url) {
  return HttpResUtils::split_url(full_url);
}

std::string DownloadUtils::get_parent_folder(std::string_view path) {
  return HttpResUtils::get_parent_folder(path);
}

bool DownloadUtils::check_file_valid(std::string_view path, const Value& file_size) {
  // The size counts on every system: a cut body must not pass as a complete file.
  FileStream stream{std::string(path), FileStream::Mode::kRead};
  if (!stream) return false;
  // A size that is no number fails here, whereas `check_finished_file` does not call this method
  // without one.
  return file_size.number() && static_cast<double>(stream.size()) == *file_size.number();
}

// Gives the full path for a name in the download folder, or nothing if `init` has not run or the
// name is refused. The functions below that take a name go through it before they touch the disk.
std::optional<std::string> DownloadUtils::inside(std::string_view file) {
  if (!download_folder_) return std::nullopt;
  // A leading separator still names a file of the folder: the peel map makes such names.
  const size_t start = file.find_first_not_of("/\\");
  // "/a/b.pak" is tested as "a/b.pak", but the result keeps the name as given. An empty name, or
  // one made of separators alone, has no start and is refused.
  if (start == std::string_view::npos || !Path::stays_inside(file.substr(start))) {
    use<Log>().warn(kTag, "a name that leaves the download folder is refused: ", file);
    return std::nullopt;
  }
  return *download_folder_ + std::string(file);
}

bool DownloadUtils::is_file_exist(std::string_view file) {
  const std::optional<std::string> path = inside(file);
  return path && static_cast<bool>(FileStream(*path, FileStream::Mode::kRead));
}

std::optional<std::string> DownloadUtils::read_file_content(std::string_view file) {
  const std::optional<std::string> path = inside(file);
  return path ? read_whole(*path) : std::nullopt;
}

void DownloadUtils::create_empty_file(std::string_view file) {
  if (const std::optional<std::string> path = inside(file))
    FileStream(*path, FileStream::Mode::kReplace).close();
}

// Takes a full path, unlike the functions above that resolve a name in the download folder. It
// returns the decoded value and the raw text together, or no values if the file is unreadable,
// empty or decodes to nil.
Values DownloadUtils::get_file_content(std::string_view file_path) {
  const auto text = read_whole(std::string(file_path));
  if (!text || text->empty()) return {};
  const Value decoded = json::decode(*text);
  if (decoded.is_nil()) return {};
  return {decoded, *text};
}

void DownloadUtils::set_donwload_pause(bool is_pause) {
  // The flag is set before the listener runs, so a listener that asks for it sees the new value.
  paused_ = is_pause;
  pause_listener_(is_pause);
}

// Ties a state to the running app version. `check_assets_down_state` relies on this to notice that
// a record comes from another version.
Value DownloadUtils::state_record(std::string_view state) {
  return map(
      {{CLOUD_STATE_KEY::STATE, state}, {CLOUD_STATE_KEY::VERSION_NAME, use<Sysinfo>().app_version_name()}});
}

void DownloadUtils::set_finish_down_assets() { res_state_.set(state_record(CLOUD_RES_STATE::FINISH)); }

void DownloadUtils::set_not_finish_down_assets() {
  res_state_.set(state_record(CLOUD_RES_STATE::DOWNLOADING));
}

// Brings the stored state in line with the running version and answers with it. A "finish" stored
// by version 1.0 becomes "updating" under 1.1, an unfinished download of 1.0 stays "downloading",
// and a record of the same version is returned unchanged.
void DownloadUtils::check_assets_down_state(Callback cb) {
  // No value means that the read failed, which is kept apart from a state that was read and is
  // empty.
  const std::optional<Value> read = res_state_.load();
  if (!read) {
    // The stored state may say "finish", or name an older version whose list must not be downloaded again:
    // the list becomes the backup, as for any older version, so that a fresh one replaces the files that
    // changed and the download verifies the rest in place. The stored state stays.
    use<Log>().warn(kTag, "the resource state cannot be read; the files are checked by a download");
    backup_clear_game_res_config_files();
    last_state_ = state_record(CLOUD_RES_STATE::DOWNLOADING);
    return cb(last_state_), void();
  }
  const Value stored = table_or_empty(*read);
  const Value version = use<Sysinfo>().app_version_name();
  Value record;
  if (stored.empty()) {
    // With no stored record, the finish flag file tells an update from a first download. It is
    // looked for in the parent of the download folder, then in the folder itself.
    const bool flagged = (finish_flg_folder_ && FileStream(*finish_flg_folder_ + std::string(kFinishFlag),
                                                           FileStream::Mode::kRead)) ||
                         is_file_exist(kFinishFlag);
    record = state_record(flagged ? CLOUD_RES_STATE::UPDATING : CLOUD_RES_STATE::DOWNLOADING);
    backup_clear_game_res_config_files();
  } else if (stored[CLOUD_STATE_KEY::VERSION_NAME] != version) {
    const Value state = stored[CLOUD_STATE_KEY::STATE];
    const bool updating = state == CLOUD_RES_STATE::FINISH || state == CLOUD_RES_STATE::UPDATING;
    record = state_record(updating ? CLOUD_RES_STATE::UPDATING : CLOUD_RES_STATE::DOWNLOADING);
    backup_clear_game_res_config_files();
  } else {
    record = stored;
  }
  // Stored after the list was moved to its backup. If the app stops before this line, the old
  // record is still there and the next run takes the same branch again.
  res_state_.set(record);
  last_state_ = record;
  cb(record);
}

void DownloadUtils::check_pkg_install_state(Callback cb) {
  // The answer rests on the install check alone; the stored resource state is neither read nor
  // written.
  const bool installed = use<CloudInstallPkgManager>().is_pkg_installed();
  cb(state_record(installed ? CLOUD_RES_STATE::FINISH : CLOUD_RES_STATE::DOWNLOADING));
}

void DownloadUtils::check_assets_down_state_odr(Callback cb) {
  // Collects the tag names from all groups of the configuration. Groups that are no tables and
  // items without a text name are passed over.
  const Value tags = list();
  for (const Value::Entry& group : table_or_empty(use<CloudConfig>().ODRConfig).entries()) {
    if (!group.value.is_table()) continue;
    for (const Value& item : group.value.items()) {
      if (item[ODR_TAG_CONFIG_KEYS::NAME].has_text()) tags.push(item[ODR_TAG_CONFIG_KEYS::NAME]);
    }
  }
  use<DemandResManager>().check_res_available(tags, [this, cb](bool available) {
    // The saved finish flag counts too, so a download recorded as finished stays finished even
    // when the manager reports the resources as unavailable.
    const bool finished = available || check_odr_download_finish();
    cb(state_record(finished ? CLOUD_RES_STATE::FINISH : CLOUD_RES_STATE::DOWNLOADING));
  });
}

void DownloadUtils::save_odr_download_finish() {
  odr_state_.set(map({{"cloud_game_odr_download_state", true}}));
}

bool DownloadUtils::check_odr_download_finish() {
  // Anything but a stored true, a missing entry included, means not finished.
  return odr_state_.get()["cloud_game_odr_download_state"].is_true();
}

// Registers the list under this owner. The claim is released when the list is removed or becomes
// the backup.
void DownloadUtils::keep_game_res_config_file() {
  if (download_folder_)
    use<StorageGuard>().keep(kStorageOwner, *download_folder_ + std::string(RES_FILE_LIST));
}

void DownloadUtils::remove_game_res_config_files() {
  if (download_folder_) {
    const std::string list = *download_folder_ + std::string(RES_FILE_LIST);
    StorageGuard& guard = use<StorageGuard>();
    // This owner's claim is released before the guard is asked, and the file is deleted only if
    // the guard then allows it.
    guard.release(kStorageOwner, list);
    if (guard.may_remove(list, kStorageOwner)) FileStream::remove(list);
  }
  remote_url_.set("");
}

Value DownloadUtils::check_game_res_config_files() {
  if (download_folder_ && is_file_exist(RES_FILE_LIST)) {
    return map({{"res_file_list", *download_folder_ + std::string(RES_FILE_LIST)},
                {"remote_res_url", remote_url_.get()}});
  }
  // Without a list its remote address has no use, so a leftover one is cleared. The caller gets
  // both entries or an empty map.
  remove_game_res_config_files();
  return map();
}

void DownloadUtils::backup_clear_game_res_config_files() {
  // The list becomes the backup in one rename, which replaces the old backup; until it succeeds the list, its
  // address and the old backup all stay, so no list that names the files on disk is lost.
  // An older backup that is still the only copy of its list is not written over, which keeps all three too.
  if (read_file_content(RES_FILE_LIST)) {
    const std::string list = *download_folder_ + std::string(RES_FILE_LIST);
    const std::string backup = get_backup_file_name(list);
    StorageGuard& guard = use<StorageGuard>();
    if (FileStream(backup, FileStream::Mode::kRead) && !guard.may_remove(backup, kStorageOwner)) {
      return use<Log>().warn(kTag, "the file list is kept, as its older backup is: ", backup);
    }
    if (const auto failure = FileStream::rename(list, backup)) {
      return use<Log>().warn(kTag, "the file list could not be backed up and is kept: ", *failure);
    }
    // The claim follows the file: after the rename the list's path is free and the backup's path
    // is kept.
    guard.release(kStorageOwner, list);
    guard.keep(kStorageOwner, backup);
  }
  // After a rename there is no list left to delete and this clears the address; if the list could
  // not be read, it removes the list as well.
  remove_game_res_config_files();
}

// Any system that is neither Android nor Windows is reported as "ios".
std::string DownloadUtils::get_os() { return on_android() ? "android" : on_windows() ? "windows" : "ios"; }

void DownloadUtils::describe(Exports& exports) {
  exports.constant("CLOUD_RES_STATE", cloud_res_states_table());
  exports.constant("STATE_KEY", cloud_state_keys_table());
  exports.constant("RES_FILE_LIST", RES_FILE_LIST);
  exports.function("init", [this](std::string folder) { init(folder); });
  exports.function("down_file", &DownloadUtils::down_file);
  exports.function("down_file_by_urls", &DownloadUtils::down_file_by_urls);
  // The pair is handed to scripts as two results, first the base, then the name.
  exports.function("split_url", [](std::string url) {
    const auto [base, name] = split_url(url);
    return Values{base, name};
  });
  exports.function("get_parent_folder", [](std::string path) { return get_parent_folder(path); });
  exports.function("check_file_valid",
                   [this](std::string path, Value size) { return check_file_valid(path, size); });
  // Without a download folder no file exists; without a name there is no answer.
  exports.function("is_file_exist", [this](const std::optional<std::string>& file) {
    if (!download_folder_) return Value(false);
    return file ? Value(is_file_exist(*file)) : Value();
  });
  exports.function("read_file_content", [this](std::string file) { return Value(read_file_content(file)); });
  exports.function("create_empty_file", [this](std::string file) { create_empty_file(file); });
  exports.function("get_file_content", [this](std::string path) { return get_file_content(path); });
  exports.function("set_donwload_pause", &DownloadUtils::set_donwload_pause);
  exports.function("is_download_paused", &DownloadUtils::is_download_paused);
  exports.function("register_download_pause_listener", &DownloadUtils::register_download_pause_listener);
  exports.function("register_download_speed_changed", &DownloadUtils::register_download_speed_changed);
  exports.function("set_finish_down_assets", &DownloadUtils::set_finish_down_assets);
  exports.function("set_not_finish_down_assets", &DownloadUtils::set_not_finish_down_assets);
  exports.function("check_assets_down_state", &DownloadUtils::check_assets_down_state);
  exports.function("current_assets_down_state", &DownloadUtils::current_assets_down_state);
  exports.function("check_assets_down_state_odr", &DownloadUtils::check_assets_down_state_odr);
  exports.function("check_pkg_install_state", &DownloadUtils::check_pkg_install_state);
  exports.function("save_odr_download_finish", &DownloadUtils::save_odr_download_finish);
  exports.function("check_odr_download_finish", &DownloadUtils::check_odr_download_finish);
  exports.function("remove_game_res_config_files", &DownloadUtils::remove_game_res_config_files);
  exports.function("check_game_res_config_files", &DownloadUtils::check_game_res_config_files);
  exports.function("backup_clear_game_res_config_files", &DownloadUtils::backup_clear_game_res_config_files);
  exports.function("get_backup_file_name", [](std::string name) { return get_backup_file_name(name); });
  exports.function("get_os", &DownloadUtils::get_os);
}

}  // namespace vuvodez
