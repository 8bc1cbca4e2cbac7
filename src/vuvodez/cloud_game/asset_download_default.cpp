/*
 * Brings the files of a list into one folder in steps that the caller chains: fetch and check the
 * list, take the files already present out of the map, download the rest. The list step sets the
 * base address that the download step puts before its names, so it, or a zero-rated address, has
 * to come first. In all the steps a list name becomes a local path through local_name. A download
 * call keeps its counters in a Run shared by its callbacks, while the address, the peel folders
 * and the progress listener belong to the module. The callbacks hold the module as a plain
 * pointer, so it must outlive them.
 */
#include "vuvodez/cloud_game/asset_download_default.h"

#include <algorithm>
#include <memory>

#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/download_utils.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/platform/file_stream.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/storage_guard.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_game#asset_download_default";
// Passed to fail_cb alone, in the place of a code, so a receiver must be ready for a text there.
constexpr std::string_view kInvalidList = "cfg file invalid";

// The result is a view into the given text, which must outlive it. With "/" as chars, "//a" gives
// "a" and "//" gives an empty view.
std::string_view trim_leading(std::string_view text, std::string_view chars) {
  const size_t first = text.find_first_not_of(chars);
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// Cuts the ends and leaves the inside alone: with "/" as chars, "/a/b/" gives "a/b".
std::string_view trim_both(std::string_view text, std::string_view chars) {
  text = trim_leading(text, chars);
  const size_t last = text.find_last_not_of(chars);
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

}  // namespace

// One download_assets call: its jobs share the entries, the counters and the failure mark.
struct AssetDownloadDefault::Run {
  // Copied out of the caller's map, which fixes an order that next can index.
  std::vector<Value::Entry> entries;
  // The first entry no job has taken yet. The jobs share it, so an entry goes to one job.
  size_t next = 0;
  int jobs = 0;
  // The run is answered when this reaches jobs, not when the entries run out: files may still be
  // running then.
  int ended = 0;
  double total = 0;
  // Starts at the size the caller had on disk already, not at zero.
  double downloaded = 0;
  bool failed = false;
  Value code;
  Value message;
  Callback ok_cb;
  Callback fail_cb;

  // The first failure is the one answered, once the running files end.
  void fail(const Value& failure_code, const Value& failure_message) {
    if (failed) return;
    failed = true;
    code = failure_code;
    message = failure_message;
  }
};

void AssetDownloadDefault::init() {
  const std::optional<std::string>& dir = use<CloudConfig>().SaveAssetDir;
  if (!dir) return use<Log>().warn(kTag, "no download folder for the game's resources");
  use<DownloadUtils>().init(*dir);
}

// Callers put names straight behind this text and add no separator of their own. Without a folder
// it is empty.
std::string AssetDownloadDefault::folder() const {
  return sdk().use<DownloadUtils>().download_folder().value_or("");
}

// Once a zero-rated address is known, only its host is used: scheme and path come from the given
// address. A given host A with path /res/ and a zero-rated host B yield host B with path /res/.
void AssetDownloadDefault::set_download_url(std::string_view url) {
  const std::string fixed = CloudConfig::fix_url(url);
  if (free_url_) {
    // Scheme and host as parsed (in lower case, without port), the path as written.
    const ParsedUrl given = url::parse(fixed);
    download_url_ = concat(given.scheme.value_or(""), "://", url::parse(*free_url_).host.value_or(""),
                           given.path_ori_str);
  } else {
    download_url_ = fixed;
  }
  // The address is stored with its own host, not the zero-rated one, which lives in this object.
  SPKeyStore(sdk(), "com.mivo.cloud_config", "remote_url").set(fixed);
}

// Replaces the whole current address at once, path included. A later set_download_url takes just
// the host from it. A url without text changes nothing.
void AssetDownloadDefault::update_free_download_url(const Value& url) {
  if (!url.has_text()) return use<Log>().warn(kTag, "no zero-rated url");
  free_url_ = url.text();
  download_url_ = url.text();
}

// With a list already on disk, the callbacks run before this returns; otherwise they run after the
// download of the list has ended.
void AssetDownloadDefault::get_file_list(Callback ok_cb, Callback fail_cb) {
  DownloadUtils& utils = use<DownloadUtils>();
  const Value config_files = utils.check_game_res_config_files();
  if (config_files["res_file_list"].has_text()) {
    // The PC keeps no preferences: a list kept without its address is fetched from the configured one.
    const Value stored = config_files["remote_res_url"];
    set_download_url(stored.has_text() ? stored.text() : use<CloudConfig>().REMOTE_URLS);
    return parse_file_list(std::move(ok_cb), std::move(fail_cb));
  }
  set_download_url(use<CloudConfig>().REMOTE_URLS);
  // set_download_url fills download_url_ on both of its paths, so it can be read here without a
  // check.
  const std::string url = *download_url_ + std::string(DownloadUtils::RES_FILE_LIST);
  utils.down_file(
      url, DownloadUtils::RES_FILE_LIST, [this, ok_cb, fail_cb](Args) { parse_file_list(ok_cb, fail_cb); },
      [fail_cb](const Value& code, const Value& message) { fail_cb(code, message); });
}

void AssetDownloadDefault::parse_file_list(Callback ok_cb, Callback fail_cb) {
  const std::optional<std::pair<Value, double>> list = read_file_list();
  if (!list) {
    // The old lists stay: the next good list is compared with them.
    use<DownloadUtils>().remove_game_res_config_files();
    fail_cb(kInvalidList);
    return;
  }
  use<DownloadUtils>().keep_game_res_config_file();
  // This must come before ok_cb. The later count hands the host a path and a size but no md5, so a
  // file that changed and kept its size would otherwise pass as complete.
  remove_changed_files(list->first);
  ok_cb(list->first, list->second);
}

// One bad entry refuses the whole list, so the callers get either a full map with its total or
// nothing. Sizes 10 and 20 give a total of 30.
std::optional<std::pair<Value, double>> AssetDownloadDefault::read_file_list() {
  const Values content =
      use<DownloadUtils>().get_file_content(folder() + std::string(DownloadUtils::RES_FILE_LIST));
  // An empty answer for the file becomes nil here, and is refused below like any other value that
  // is no table.
  const Value list = content.size() > 0 ? content[0] : Value();
  if (!list.is_table() || list.empty()) return std::nullopt;
  const Value file_map = map();
  double total = 0;
  for (const Value& entry : list.items()) {
    const Value name = entry["file"];
    if (!name.is_text() || !entry["size"].is_number() || !local_name(name.text())) {
      use<Log>().warn(kTag, "the file list has an invalid entry: ", name);
      return std::nullopt;
    }
    file_map.set(name.text(), entry);
    total += entry["size"].number_or(0);
  }
  return std::pair{file_map, total};
}

// Compares the md5 of each old entry with the fresh one under the same name, and removes the local
// file where they differ.
void AssetDownloadDefault::remove_changed_files(const Value& file_map) {
  DownloadUtils& utils = use<DownloadUtils>();
  std::string old_list = folder() + DownloadUtils::get_backup_file_name(DownloadUtils::RES_FILE_LIST);
  std::string prefix;
  if (!static_cast<bool>(FileStream(old_list, FileStream::Mode::kRead))) {
    // Without a backup list, the older list is used just while an update is under way. In any
    // other state there is nothing to compare with.
    if (utils.current_assets_down_state()[CLOUD_STATE_KEY::STATE] != CLOUD_RES_STATE::UPDATING) return;
    old_list = folder() + std::string(kOldFileList);
    // The fresh list has these names under a prefix: the old "a/b.png" is looked up as
    // "assets/pkg/a/b.png".
    prefix = kOldListPrefix;
  }
  const Values content = utils.get_file_content(old_list);
  StorageGuard& guard = use<StorageGuard>();
  constexpr std::string_view kOwner = DownloadUtils::kStorageOwner;
  // A list that does not read whole, or is no list, names nothing, and stays for a read that may yet succeed.
  if (content.empty() || !content[0].is_list()) {
    guard.records_unread(kOwner, old_list);
    return use<Log>().warn(kTag, "the old file list cannot be read: ", old_list);
  }
  // The guard hears that the list was read before it is asked about any file.
  guard.records_read(kOwner);
  const Value old_entries = content[0];
  for (const Value& old : old_entries.items()) {
    if (!old["file"].is_text()) continue;
    const Value fresh = file_map[prefix + old["file"].text()];
    // A file that the fresh list no longer names stays on disk, as does one whose md5 is the same.
    if (fresh.is_nil() || fresh["md5"] == old["md5"]) continue;
    const std::optional<std::string> local = local_name(old["file"].text());
    if (!local) {
      use<Log>().warn(kTag, "an old list entry leaves the download folder: ", old["file"]);
      continue;
    }
    const std::string changed = folder() + *local;
    // The guard can refuse, and then the file stays.
    if (guard.may_remove(changed, kOwner)) FileStream::remove(changed);
  }
  // The old list has served: the fresh one names the files from now on.
  guard.release(kOwner, old_list);
  if (guard.may_remove(old_list, kOwner)) FileStream::remove(old_list);
}

// Built at the first use and kept. A configuration that cannot be read gives an empty map, which
// is kept as well, so names then stay as the list has them.
const std::vector<std::pair<std::string, std::string>>& AssetDownloadDefault::peel_map() {
  if (peel_) return *peel_;
  peel_.emplace();
  const Value text = host().call("lread", kPeelConfig).first();
  const Value config = text.is_text() ? json::decode(text.text()) : Value();
  Value pairs = config["peel_resource_dest"];
  // Without usable pairs, the plain list of folders serves: an empty destination means that the
  // folder is cut off the name.
  if (!pairs.is_map() || pairs.empty()) {
    pairs = map();
    for (const Value& folder : config["peel_resource_list"].items()) {
      if (folder.is_text()) pairs.set(folder.text(), "");
    }
  }
  for (const Value::Entry& entry : pairs.entries()) {
    const std::string folder = to_text(entry.key);
    // The empty text is a prefix of any name, so such an entry would capture them all.
    if (folder.empty()) {
      use<Log>().warn(kTag, "a peel folder is empty");
      continue;
    }
    const std::string dest = to_text(entry.value);
    const bool root = dest == "." || dest == "/" || dest == "\\";
    // The folder loses its closing slash, so the rest of a matching name still begins with one and
    // separates it from the destination. Folder "/res/" with destination "data" is kept as "res"
    // and "data", and turns "res/a.png" into "data/a.png".
    peel_->emplace_back(std::string(trim_both(folder, "/")),
                        root ? "" : std::string(trim_leading(dest, "/")));
  }
  // Of several matching folders the longest wins.
  std::stable_sort(peel_->begin(), peel_->end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  return *peel_;
}

// Folders are compared without the leading slashes of the name. When none matches, the name is
// returned as written.
std::optional<std::string> AssetDownloadDefault::local_name(std::string_view list_name) {
  const std::string_view bare = trim_leading(list_name, "/\\");
  std::string local(list_name);
  for (const auto& [folder, dest] : peel_map()) {
    if (bare.starts_with(folder)) {
      local = dest + std::string(bare.substr(folder.size()));
      break;
    }
  }
  // Checked after the mapping, since a destination could lead out of the folder just as a name
  // could. Leading slashes do not count, because the result is put behind the folder.
  if (!Path::stays_inside(trim_leading(local, "/\\"))) return std::nullopt;
  return local;
}

void AssetDownloadDefault::get_downloading_size(const Value& items, Callback cb) {
  // There is one batch from the start, so an empty map is still asked about and cb still gets its
  // answer.
  std::vector<Value> batches{map()};
  const std::string dir = folder();
  for (const Value::Entry& entry : items.entries()) {
    const std::optional<std::string> local = local_name(to_text(entry.key));
    // Such a file is not asked about: it stays in the map, and its download fails.
    if (!local) {
      use<Log>().warn(kTag, "a file to count leaves the download folder: ", entry.key);
      continue;
    }
    // 15000 files make batches of 7000, 7000 and 1000; exactly 7000 fill a single one.
    if (batches.back().size() >= kBatchSize) batches.push_back(map());
    batches.back().put(entry.key, map({{"path", dir + *local}, {"size", entry.value["size"]}}));
  }
  struct Count {
    size_t waiting;
    double total = 0;
  };
  // The number of batches is set before the first request, so an answer that comes during the loop
  // cannot end the count early.
  auto count = std::make_shared<Count>(Count{batches.size()});
  for (const Value& batch : batches) {
    const auto answer = [batch, items, cb, count](const Value& body) {
      const Value results = body["data"].is_text() ? json::decode(body["data"].text()) : Value();
      // A batch without a readable answer counts as nothing on disk.
      for (const Value::Entry& entry : batch.entries()) {
        if (!results.get(entry.key)["result"].is_true()) continue;
        count->total += entry.value["size"].number_or(0);
        // Setting nil takes the file out of the caller's own map, which can then go on to
        // download_assets.
        items.put(entry.key, Value());
      }
      // Answers may come in any order; the last one reports the sum.
      if (--count->waiting == 0) cb(count->total);
    };
    // The data has to be an object keyed by name, so an empty list text, or a failed encoding, is
    // replaced by an empty object.
    const std::string text = json::encode(batch).value_or("{}");
    use<CloudAdapter>().check_game_file_valid(map({{"data", text == "[]" ? "{}" : text}}), answer);
  }
}

void AssetDownloadDefault::download_assets(const Value& need_down_files, double total_size,
                                           double cur_down_size, Callback ok_cb, Callback fail_cb) {
  auto run = std::make_shared<Run>();
  for (const Value::Entry& entry : need_down_files.entries()) run->entries.push_back(entry);
  // With no job at all, end_job would never run and neither callback would come.
  run->jobs = std::max(use<CloudConfig>().HttpJobCnt, 1);
  run->total = total_size;
  run->downloaded = cur_down_size;
  run->ok_cb = std::move(ok_cb);
  run->fail_cb = std::move(fail_cb);
  // Reported before any job starts, so the listener hears the opening figures even when there is
  // nothing to fetch.
  progress_listener_(cur_down_size, total_size);
  // Jobs without an entry end at once but still count. With 4 jobs and 2 files, two end here and
  // the answer waits for the other two.
  for (int job = 0; job < run->jobs; ++job) run_job(run);
}

// Goes through the entries until one needs a download, starts that one and returns. Its success
// callback comes back here for the next entry, so a job has one download running at a time.
void AssetDownloadDefault::run_job(const std::shared_ptr<Run>& run) {
  DownloadUtils& utils = use<DownloadUtils>();
  const std::string dir = folder();
  // After a failure no job takes a new entry, but files already running go on to their end.
  while (!run->failed && run->next < run->entries.size()) {
    const Value::Entry entry = run->entries[run->next++];
    const std::string name = to_text(entry.key);
    const std::optional<std::string> local = local_name(name);
    if (!local) {
      use<Log>().warn(kTag, "a file to download leaves the download folder: ", name);
      run->fail(CLOUD_GAME_ERROR_CODES::PARAMETER_INVALID, DownloadUtils::kLeavesFolder);
      // Leaves the loop for end_job, so that this job is counted as ended.
      break;
    }
    if (utils.check_file_valid(dir + *local, entry.value["size"])) continue;
    const Value size = entry.value["size"];
    // The address is made from the list name and the file on disk from the mapped one: the peel
    // folders apply to the local side alone.
    utils.down_file(
        get_current_download_url().text() + name, *local,
        [this, run, size](Args) {
          run->downloaded += size.number_or(0);
          progress_listener_(run->downloaded, run->total);
          run_job(run);
        },
        [this, run](const Value& code, const Value& message) {
          run->fail(code, message);
          end_job(run);
        },
        size, entry.value["md5"]);
    // The job is still running and one of the callbacks carries it on. Reaching end_job from here
    // would count it twice.
    return;
  }
  end_job(run);
}

// Each job comes here once. Of 3 jobs the first two return at the check and the third answers the
// caller, so exactly one callback is called.
void AssetDownloadDefault::end_job(const std::shared_ptr<Run>& run) {
  if (++run->ended < run->jobs) return;
  if (run->failed) {
    run->fail_cb(run->code, run->message);
  } else {
    run->ok_cb();
  }
}

void AssetDownloadDefault::describe(Exports& exports) {
  exports.function("init", &AssetDownloadDefault::init);
  exports.function("get_file_list", &AssetDownloadDefault::get_file_list);
  exports.function("get_downloading_size", &AssetDownloadDefault::get_downloading_size);
  exports.function("download_assets", &AssetDownloadDefault::download_assets);
  exports.function("register_download_progress_changed",
                   &AssetDownloadDefault::register_download_progress_changed);
  exports.function("get_current_download_url", &AssetDownloadDefault::get_current_download_url);
  exports.function("update_free_download_url", &AssetDownloadDefault::update_free_download_url);
}

}  // namespace vuvodez
