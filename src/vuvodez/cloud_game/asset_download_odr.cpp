/*
 * Loads named tags one after another through DemandResManager and keeps the bytes of each tag in a
 * stored record tied to the app version. download_assets either holds its task while downloads are
 * paused or passes it to start, which resets the counters and begins a chain of next_tag calls
 * that ends in check_finish. Progress and errors come beside that chain, through two handlers
 * registered at the first start. While the store cannot be read, the record lives in memory, and
 * it is joined with the stored one later.
 */
#include "vuvodez/cloud_game/asset_download_odr.h"

#include <cmath>
#include <optional>
#include <utility>

#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/cloud_ui.h"
#include "vuvodez/cloud_game/download_utils.h"
#include "vuvodez/cloud_game/odr/demand_res_manager.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_game#asset_download_odr";
constexpr std::string_view kTagNotAName = "a tag name must be a string";

}  // namespace

void AssetDownloadOdr::init() { use<DemandResManager>().init(); }

// Tries to read the store on each call until that succeeds once; from then on record_ is what
// counts. Go through this method rather than the field, or the stored bytes may be missed.
Value& AssetDownloadOdr::record() {
  if (held_bytes_.is_read()) return record_;
  const std::optional<Value> stored = store_.load();
  if (!stored) {
    if (record_.is_nil()) record_ = map();
    return record_;
  }
  // record_ now has the stored content, and held keeps what was gathered while the store could not
  // be read.
  const Value held = std::exchange(record_, table_or_empty(*stored));
  const Value tags = record_[ODR_CACHE_KEY::RECORD];
  // What was held belongs to this app version; the bytes of its tags join those of a stored record of it.
  if (!held.empty() &&
      (record_[ODR_CACHE_KEY::VERSION_NAME] != held[ODR_CACHE_KEY::VERSION_NAME] || !tags.is_table())) {
    record_ = held;
    // This comes before save_record, which writes nothing until held_bytes_ counts as read.
    held_bytes_.known();
    save_record();
    return record_;
  }
  // Both helpers write through tags into the table inside record_, so the save below includes
  // their changes.
  const auto erase = [&tags](const std::string& tag) { tags.erase(tag); };
  const auto put = [&tags](const std::string& tag, const Value& bytes) { tags.put(tag, bytes); };
  if (held_bytes_.join(erase, put)) save_record();
  return record_;
}

// Until the store has been read nothing is written, since a write would replace a record nobody
// has seen.
void AssetDownloadOdr::save_record() {
  if (held_bytes_.is_read()) store_.set(record_);
}

double AssetDownloadOdr::get_downloaded_size() {
  const Value stored = record();
  // Bytes recorded under another app version count as nothing.
  if (stored[ODR_CACHE_KEY::VERSION_NAME] != use<Sysinfo>().app_version_name()) return 0;
  double sum = 0;
  for (const Value& bytes : table_or_empty(stored[ODR_CACHE_KEY::RECORD]).items()) sum += bytes.number_or(0);
  return sum;
}

// The on-demand group is searched before the fast-follow one and the first match counts. A tag
// found in neither has size 0, so its progress adds no bytes.
double AssetDownloadOdr::tag_size(const Value& tag) {
  const Value config = table_or_empty(use<CloudConfig>().ODRConfig);
  for (const std::string_view group : {ODR_TYPES::ON_DEMAND, ODR_TYPES::FAST_FOLLOW}) {
    for (const Value& item : table_or_empty(config[group]).items()) {
      if (item[ODR_TAG_CONFIG_KEYS::NAME] != tag) continue;
      // The bytes are stored as JSON, which carries no infinity: such a size counts as none.
      const double size = item[ODR_TAG_CONFIG_KEYS::SIZE].number_or(0);
      return std::isfinite(size) ? size : 0;
    }
  }
  return 0;
}

void AssetDownloadOdr::download_assets(const Value& need_down_tags, const Value& total_size,
                                       const Value& cur_down_size, Callback ok_cb, Callback fail_cb) {
  // A tag is asked of the host by name: any other kind could never load, and the download would wait for
  // ever.
  for (const Value& tag : table_or_empty(need_down_tags).items()) {
    // The whole list is checked before any state changes, so a refused call leaves a running
    // download as it was.
    if (tag.is_text()) continue;
    use<Log>().warn(kTag, "a tag to download is no name: ", tag);
    fail_cb(CLOUD_GAME_ERROR_CODES::PARAMETER_INVALID, kTagNotAName);
    return;
  }
  // Heard before the first start, so that a pause set before it holds this start too.
  if (!pause_listener_) pause_listener_ = [this](bool is_pause) { on_pause(is_pause); };
  DownloadUtils& utils = use<DownloadUtils>();
  utils.register_download_pause_listener(pause_listener_);
  if (utils.is_download_paused()) {
    paused_ = true;
    state_ = ODR_DOWNLOAD_STATE::STATE_PAUSE;
    // A held start is a download to come: the resume must reach it, also after an earlier one finished.
    finished_ = false;
  }
  Task task{need_down_tags, total_size, cur_down_size, std::move(ok_cb), std::move(fail_cb)};
  // The state can also come from on_pause, not just from the check above. There is room for one
  // held task, and a later one takes its place.
  if (state_ == ODR_DOWNLOAD_STATE::STATE_PAUSE) {
    stat("cloud_odr_start_download_but_pause");
    held_ = std::move(task);
    return;
  }
  start(std::move(task));
}

void AssetDownloadOdr::start(Task task) {
  state_ = ODR_DOWNLOAD_STATE::STATE_DOWNLOADING;
  ok_cb_ = std::move(task.ok_cb);
  fail_cb_ = std::move(task.fail_cb);
  // A list of its own, so that the caller's table keeps its tags while this one shrinks.
  remaining_ = list();
  for (const Value& tag : table_or_empty(task.tags).items()) remaining_.push(tag);
  total_ = task.total_size.number_or(0);
  current_ = task.cur_down_size.number_or(0);
  // Noted now because remaining_ gets shorter with each loaded tag, and check_finish needs the
  // original number.
  tag_count_ = remaining_.size();
  finished_count_ = 0;

  const Value version = use<Sysinfo>().app_version_name();
  // A record of another app version is replaced whole, so its bytes do not mix with those of this
  // one.
  if (record().empty() || record()[ODR_CACHE_KEY::VERSION_NAME] != version) {
    record_ = map({{ODR_CACHE_KEY::VERSION_NAME, version}, {ODR_CACHE_KEY::RECORD, map()}});
    save_record();
  }
  use<CloudUi>().set_download_progress(current_, total_);
  // Registered once for the life of this object. The handlers read the members when called, so
  // later starts are served by the same pair.
  if (!observer_) {
    observer_ = [this](const Value& tag, const Value& progress) { on_progress(tag, progress); };
    error_handler_ = [this](const Value& tag, const Value& code, const Value& message) {
      on_error(tag, code, message);
    };
    use<DemandResManager>().register_progress_observer(observer_);
    use<DemandResManager>().register_error_handler(error_handler_);
  }
  paused_ = false;
  use<DownloadUtils>().register_download_pause_listener(pause_listener_);
  finished_ = false;
  loops_.advance();  // Only the latest loop goes on.
  // With no tags this finishes at once, and ok_cb runs before start returns.
  next_tag(loops_.mark());
  stat("cloud_odr_download_start");
}

void AssetDownloadOdr::next_tag(Generation::Mark loop) {
  if (remaining_.empty()) return check_finish();
  const Value tag = remaining_.at(0);
  use<DemandResManager>().request_res(tag, tag_size(tag), [this, loop](const Value& loaded) {
    // A late answer to an earlier start would otherwise be counted in the new download.
    if (!loop.is_current()) return;
    ++finished_count_;
    // The loaded tag is found by value, and one entry leaves for each answer. If "a" is loaded,
    // the list a, b, a becomes b, a, so a name given twice is also counted twice.
    for (size_t i = 0; i < remaining_.size(); ++i) {
      if (remaining_.at(i) != loaded) continue;
      const Value rest = list();
      for (size_t j = 0; j < remaining_.size(); ++j) {
        if (j != i) rest.push(remaining_.at(j));
      }
      remaining_ = rest;
      break;
    }
    next_tag(loop);
  });
}

// Compares counts, so three tags need three answers. No tags means 0 and 0, which is finished too.
void AssetDownloadOdr::check_finish() {
  if (finished_count_ != tag_count_) return;
  finished_ = true;
  // Errors that come after the last tag belong to no download.
  fail_cb_ = {};
  if (!ok_cb_) return;
  // The callback is taken out of the member before it runs: it may start a new download, whose own
  // ok_cb_ must not be wiped afterwards.
  const Callback ok = std::move(ok_cb_);
  ok_cb_ = {};
  ok();
  stat("cloud_odr_download_success");
  use<DownloadUtils>().save_odr_download_finish();
}

void AssetDownloadOdr::on_progress(const Value& tag, const Value& progress) {
  // A value that is no number becomes -1 and is dropped by the range check. That check is written
  // as a negation so that NaN fails it as well.
  const double fraction = progress.number_or(-1);
  if (!(fraction >= 0 && fraction <= 1)) return;
  // A tag of 200 bytes at 0.25 counts as 50.
  const double bytes = tag_size(tag) * fraction;
  const std::string name = to_text(tag);
  tag_bytes_[name] = bytes;
  const Value loaded = record()[ODR_CACHE_KEY::RECORD];
  if (loaded.is_table()) {
    loaded.set(name, bytes);
  } else {
    record().set(ODR_CACHE_KEY::RECORD, map({{name, bytes}}));
  }
  // Kept here too, so that record() can join it to the stored bytes if the store has not been read
  // yet.
  held_bytes_.set(name, bytes);
  save_record();
  // Summed anew each time, so a repeated report replaces the earlier one of its tag. With a at 50
  // and b at 20 the sum is 70; when a reaches 80 it is 100.
  current_ = 0;
  for (const auto& [_, tag_bytes] : tag_bytes_) current_ += tag_bytes;
  progress_listener_(current_, total_);
}

void AssetDownloadOdr::on_error(const Value& tag, const Value& code, const Value& message) {
  const std::string text = concat("odr download error, tag >> ", to_text(tag), ", code >> ", to_text(code),
                                  ", message >> ", to_text(message));
  use<Log>().warn(kTag, text);
  stat("cloud_odr_download_error", tag, false,
       map({{"is_priority_high", true}, {"sub_params_code", code}, {"sub_params_message", message}}));
  // The receiver gets the code as it came and the composed text as message. fail_cb_ stays set, so
  // a further error of the same download is passed on too.
  if (fail_cb_) fail_cb_(code, text);
}

void AssetDownloadOdr::on_pause(bool is_pause) {
  // A repeated signal changes nothing and sends no second stat, and after the last tag there is
  // nothing left to pause.
  if (finished_ || is_pause == paused_) return;
  paused_ = is_pause;
  if (is_pause) {
    stat("cloud_odr_download_pause");
    state_ = ODR_DOWNLOAD_STATE::STATE_PAUSE;
    return;
  }
  // Set before the held task goes back to download_assets, which would hold it again if it still
  // saw the pause state.
  state_ = ODR_DOWNLOAD_STATE::STATE_RESUME;
  if (!held_) return stat("cloud_odr_download_resume", "no_hold_task");
  stat("cloud_odr_download_resume", "has_hold_task");
  Task task = std::move(*held_);
  // Emptied before the call below, which may itself put a task here if downloads are paused again.
  held_.reset();
  download_assets(task.tags, task.total_size, task.cur_down_size, std::move(task.ok_cb),
                  std::move(task.fail_cb));
}

void AssetDownloadOdr::stat(std::string_view action, const Value& type, const Value& result,
                            const Value& params) {
  use<CloudStat>().stat_action(action, type, result, params);
}

void AssetDownloadOdr::describe(Exports& exports) {
  exports.constant("DOWNLOAD_STATE", map({{"STATE_PAUSE", ODR_DOWNLOAD_STATE::STATE_PAUSE},
                                          {"STATE_RESUME", ODR_DOWNLOAD_STATE::STATE_RESUME},
                                          {"STATE_DOWNLOADING", ODR_DOWNLOAD_STATE::STATE_DOWNLOADING}}));
  // Gives the bridges the two keys of the stored record: the app version it belongs to, and the
  // table of bytes per tag.
  exports.constant("CACHE_KEY",
                   map({{"VERSION_NAME", ODR_CACHE_KEY::VERSION_NAME}, {"RECORD", ODR_CACHE_KEY::RECORD}}));
  exports.function("init", &AssetDownloadOdr::init);
  exports.function("download_assets", &AssetDownloadOdr::download_assets);
  exports.function("get_downloaded_size", &AssetDownloadOdr::get_downloaded_size);
  exports.function("register_download_progress_changed",
                   &AssetDownloadOdr::register_download_progress_changed);
  exports.function("update_with_config", &AssetDownloadOdr::update_with_config);
}

}  // namespace vuvodez
