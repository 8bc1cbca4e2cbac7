/*
 * Turns an update entry into the list of files still to download for one version folder.
 * check_update_file_list obtains the index from the local copy, from a fetch with retries or from
 * the game's handler; _process_pending_download_file_list compares it with the files on disk, and
 * finish shapes what remains for the downloader. Beside the files, a version folder holds the
 * list, a description with the digest of its index and, until a changed list has been compared, a
 * backup of the former list. These records decide what is reused, and removals ask the storage
 * guard first.
 */
#include "vuvodez/res/model/res_src/res_source_adapter.h"

#include <bit>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/res/http_res_utils.h"
#include "vuvodez/res/model/download_tables.h"
#include "vuvodez/res/model/local_res_store.h"
#include "vuvodez/res/model/res_keys.h"
#include "vuvodez/res/model_factory.h"
#include "vuvodez/res/namespace_dispatcher.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/storage_guard.h"
#include "vuvodez/runtime/version_compare.h"

namespace vuvodez {

namespace {

// Who asks the storage guard for the removals of a resource's own files.
constexpr std::string_view kRemover = "res version files";

// Removes a file or folder of a resource once the storage guard lets it go.
std::pair<bool, std::string> guarded_remove(Sdk& sdk, std::string_view path) {
  if (!sdk.use<StorageGuard>().may_remove(path, kRemover)) return {false, "kept by the storage guard"};
  return sdk.use<HttpResUtils>().os_remove(path);
}

namespace CODES = RESOURCE_UPDATE_ERROR_CODES;
constexpr std::string_view kTag = "mivo_res_source";
constexpr std::string_view kBackupSuffix = "_bak";
// No list gives it as a digest: a file of that digest is never taken for any entry.
constexpr std::string_view kUnknownDigest = "unknown";
// Ending of a file's partial download, which lies beside it and is removed along with it when a
// version is removed file by file.
constexpr std::string_view kPartialSuffix = "_dl_bak_";
constexpr std::string_view kInvalidList = "file list invalid";

// Nil gives empty text, and the outer separators go, so that callers can test for emptiness and
// join the pieces with a single slash.
std::string strip(const Value& value) { return Path::trim_separators(value.is_nil() ? "" : to_text(value)); }

// The result is a view into the given text and lasts no longer than it does. "//a/b/" gives "a/b",
// and a text of slashes alone gives an empty view.
std::string_view without_slashes(std::string_view text) {
  while (text.starts_with('/')) text.remove_prefix(1);
  while (text.ends_with('/')) text.remove_suffix(1);
  return text;
}

std::string trim_slashes(std::string_view text) { return std::string(without_slashes(text)); }

// The fields of a list entry that the diffs read, found in one walk over the entry and seen in place: they
// last as long as the entry is neither changed nor released. An absent field is null.
struct EntryFields {
  // The fields may come in any order, so the walk goes on to the end and picks them up by key.
  explicit EntryFields(const Value& entry) {
    entry.all_entries([this](const Value& key, const Value& value) {
      const std::string_view name = key.view();
      if (name == "to") {
        to = &value;
      } else if (name == "from") {
        from = &value;
      } else if (name == "md5") {
        md5 = &value;
      } else if (name == "size") {
        size = &value;
      }
      return true;
    });
  }

  // The "to" when the key is present, even empty; else the "from". A text is seen in place; any other value
  // is written into `spare`.
  std::string_view destination(std::string& spare) const {
    // The presence of the key decides, not its content: from "/a/b" without a "to" gives "a/b",
    // but from "a/b" with an empty "to" gives an empty name.
    const Value* chosen = to != nullptr ? to : from;
    if (chosen == nullptr) return {};
    if (chosen->is_text()) return without_slashes(chosen->view());
    spare = to_text(*chosen);
    return without_slashes(spare);
  }

  const Value* to = nullptr;
  const Value* from = nullptr;
  const Value* md5 = nullptr;
  const Value* size = nullptr;
};

// Two fields, either absent, are equal as values are, an absent one as nil.
bool same_field(const Value* one, const Value* other) {
  // With either pointer null the pointers themselves are compared: two absent fields are equal,
  // one absent field is not equal to a present one.
  return one == nullptr || other == nullptr ? one == other : *one == *other;
}

// The view points into the entry or into `spare`, so both have to outlive it. destination_name
// copies the name for callers that keep it.
std::string_view destination_view(const Value& entry, std::string& spare) {
  return EntryFields(entry).destination(spare);
}

std::string destination_name(const Value& entry) {
  std::string spare;
  return std::string(destination_view(entry, spare));
}

// The "md5" field of the last entry of a list under each destination name, found by a view of the name. The
// names and fields are seen in place in the list (names of any other kind are kept aside), held in one
// open-addressed table of positions: building it copies no name and allocates nothing per entry. It lasts
// as long as the list is neither changed nor released.
class DigestsByName {
 public:
  explicit DigestsByName(const Value& list) {
    if (!list.is_table() || list.empty()) return;
    entries_.reserve(list.size());
    // Twice the entries, rounded up to a power of two: 5 entries give 16 slots. The table is then
    // at most half full, so a search always meets a free slot, and the power of two lets
    // position() use a mask instead of a division.
    slots_.assign(std::bit_ceil(list.size() * 2), kFree);
    list.all_entries([this](const Value&, const Value& entry) {
      const EntryFields fields(entry);
      std::string spare;
      std::string_view name = fields.destination(spare);
      if (name.empty()) return true;  // Never looked up: an entry without a destination is skipped.
      // A name written into `spare` would die with this step of the walk, so it is moved to a
      // longer-lived store. A deque does not relocate its elements when it grows at the end, which
      // keeps earlier views valid; a vector would move short strings.
      if (!spare.empty()) name = spares_.emplace_back(name);
      uint32_t& slot = slots_[position(name)];
      if (slot == kFree) {
        slot = static_cast<uint32_t>(entries_.size());
        entries_.push_back({name, fields.md5});
      } else {
        // A repeated name keeps its first slot and takes the digest of the later entry.
        entries_[slot].md5 = fields.md5;
      }
      return true;
    });
  }

  // Whether an entry has this name, and its "md5" field (null when absent).
  std::optional<const Value*> find(std::string_view name) const {
    // An empty list leaves no slots, and position() needs at least one: its mask would otherwise
    // wrap round to the largest value.
    if (slots_.empty()) return std::nullopt;
    const uint32_t slot = slots_[position(name)];
    if (slot == kFree) return std::nullopt;
    return entries_[slot].md5;
  }

 private:
  static constexpr uint32_t kFree = UINT32_MAX;
  struct Named {
    std::string_view name;
    const Value* md5;
  };

  // The slot that holds the name, or the free slot where it belongs.
  size_t position(std::string_view name) const {
    const size_t mask = slots_.size() - 1;
    // Linear probing: with 16 slots a hash of 31 starts at slot 15 and, if that holds another
    // name, goes on at slot 0. The loop has no end condition of its own and relies on the free
    // slots that the constructor leaves.
    for (size_t at = std::hash<std::string_view>()(name) & mask;; at = (at + 1) & mask) {
      if (slots_[at] == kFree || entries_[slots_[at]].name == name) return at;
    }
  }

  std::vector<Named> entries_;
  // Positions in entries_, or kFree. Positions stay right when entries_ grows, as pointers would
  // not.
  std::vector<uint32_t> slots_;
  std::deque<std::string> spares_;
};

std::string last_segment(std::string_view path) {
  // The query is cut first, so a slash inside it does not count: "a/b.zip?x=1/2" gives "b.zip". A
  // path that ends in a slash gives empty text.
  if (const size_t query = path.find('?'); query != std::string_view::npos) path = path.substr(0, query);
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Keeps the closing slash: "/d/a/b.bin" gives "/d/a/". A path without a slash gives empty text.
std::string parent_of(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? "" : path.substr(0, slash + 1));
}

// A JSON array whose every destination stays inside the version directory; an empty "to" is the directory.
bool is_safe_list(const Value& list) {
  // An empty table passes even when is_list() denies it; a table with entries must be a list.
  if (!list.is_table() || (!list.is_list() && !list.empty())) return false;
  for (const Value& entry : list.items()) {
    if (!entry.is_map()) return false;
    const std::string name = destination_name(entry);
    // The names are later joined to the version folder for writes, moves and removals, so a single
    // one that leads outside refuses the whole list. An empty name passes here and is skipped in
    // same_version.
    if (!name.empty() && !Path::stays_inside(name)) return false;
  }
  return true;
}

// `list` is also a common local name here.
Value list_of(std::initializer_list<Value> items) { return vuvodez::list(items); }

// Only the scheme and the host are put together, so a path in the base URL is left out. If either
// is missing the result is empty text.
Value base_url_of(const Value& body) {
  const ParsedUrl parsed = url::parse(strip(body[RES_CONFIG_KEY::KEY_BASE_URL]));
  if (!parsed.scheme || !parsed.host) return "";
  return concat(*parsed.scheme, "://", *parsed.host);
}

}  // namespace

// The base class has no behaviour for these three operations: an adapter has to override them, or
// the call ends in fail().
void ResSourceAdapter::check_update_file_list(const Value&, const Value&, const Value&, Callback) {
  fail("check_update_file_list not implements");
}

void ResSourceAdapter::check_res_update(Callback, const Value&) { fail("check_res_update not implements"); }

void ResSourceAdapter::mark_update_res_invalid(const Value&, const Value&, const Value&, const Value&) {
  fail("mark_update_res_invalid not implements");
}

// A patch is preferred to the full origin list. With patch 0 and origin 500 the type is ORIGIN and
// the total 500; with patch 20 and origin 500 it is PATCH and 20. If neither has a size, the type
// is UNKNOWN and the total is the entry's own, or 0.
Value parse_res_update(const Value& entry) {
  // A missing or unreadable size counts as 0, and so the part counts as not offered.
  const auto size_of = [&](std::string_view part) { return read_size(entry[part]["size"]).value_or(0); };
  const int64_t patch = size_of(RES_CONFIG_KEY::KEY_PATCH), origin = size_of(RES_CONFIG_KEY::KEY_ORIGIN);
  const Value info =
      map({{UPDATE_INFO_KEY::UPDATE_BODY, entry}, {UPDATE_INFO_KEY::VERSION_NAME, entry["version"]}});
  Value total;
  if (patch > 0) {
    info.set(UPDATE_INFO_KEY::FILE_LIST_TYPE, FILE_LIST_TYPE::PATCH);
    total = patch;
  } else if (origin > 0) {
    info.set(UPDATE_INFO_KEY::FILE_LIST_TYPE, FILE_LIST_TYPE::ORIGIN);
    total = origin;
  } else {
    info.set(UPDATE_INFO_KEY::FILE_LIST_TYPE, FILE_LIST_TYPE::UNKNOWN);
    total = 0;
  }
  // The entry's own size is kept as it was published; readers of the total convert it.
  if (total == 0) total = entry[RES_CONFIG_KEY::KEY_TOTAL_SIZE].or_else(0);
  info.set(UPDATE_INFO_KEY::TOTAL_SIZE, total);
  return info;
}

// Options that are no map become an empty one, here and in update_config, so that the path
// functions can look keys up without a check.
MivoResSource::MivoResSource(Sdk& sdk, std::string model_name, std::string name_space, std::string res_key,
                             const Value& opts)
    : sdk_(sdk),
      model_name_(std::move(model_name)),
      namespace_(std::move(name_space)),
      res_key_(std::move(res_key)),
      opts_(opts.is_map() ? opts : map()),
      bz_origin_list_cache_info_(map()) {}

// Paths are worked out from the options at each call and not kept, so a changed storage type moves
// every path asked for afterwards.
void MivoResSource::update_config(const Value& config) { opts_ = config.is_map() ? config : map(); }

void MivoResSource::check_res_update(Callback cb, const Value& server_update_info) {
  cb(true, parse_res_update(server_update_info));
}

// --- Paths ---

std::string MivoResSource::download_root(Sdk& sdk, const Value& ext) {
  if (ext["res_save_storage_type"] == STORAGE_TYPE::EXTERNAL_APP_PRIVATE && sdk.os() == Os::kAndroid) {
    std::string root = sdk.use<StorageRoots>().external_root();
    // Avoids a double slash before "files". A root of just "/" becomes empty here and, like a
    // missing one, falls through to the ordinary file directory.
    if (root.ends_with('/')) root.pop_back();
    if (!root.empty()) return root + "/files";
  }
  return sdk.use<FileSystem>().get_ext_file_dir();
}

std::string MivoResSource::download_root() const { return download_root(sdk_, opts_); }

std::string MivoResSource::static_get_res_path(Sdk& sdk, const Value& name_space, const Value& res_key,
                                               const Value& ext) {
  return download_root(sdk, ext) + "/" +
         LocalResStore::static_get_res_path(to_text(name_space), to_text(res_key));
}

std::optional<std::string> MivoResSource::static_get_res_version_path(Sdk& sdk, const Value& name_space,
                                                                      const Value& res_key,
                                                                      const Value& version,
                                                                      const Value& ext) {
  // A nil version stands for the folder "0". A version that is no valid folder name gives no path,
  // and callers take that as "no such version".
  const Value named = version.is_nil() ? Value(0) : version;
  if (!LocalResStore::is_valid_value_name(named)) return std::nullopt;
  // No separator is added here: the resource path has to end with one already.
  return static_get_res_path(sdk, name_space, res_key, ext) + to_text(named);
}

std::string MivoResSource::get_res_path() const {
  return static_get_res_path(sdk_, namespace_, res_key_, opts_);
}

std::optional<std::string> MivoResSource::get_res_version_path(const Value& version) const {
  return static_get_res_version_path(sdk_, namespace_, res_key_, version, opts_);
}

// The description file marks a folder as a resource, whichever way its list came about. That is
// why the single-file case, which has no index, writes one as well.
bool MivoResSource::is_res_exists(const Value& res_location) const {
  if (!res_location.has_text()) return false;
  std::string location = res_location.text();
  if (location.ends_with('/')) location.pop_back();
  return sdk_.use<HttpResUtils>().file_exists(location + "/" + std::string(FILE_LIST_DESC_JSON));
}

void MivoResSource::static_write_to_res_version_file(Sdk& sdk, const Value& name_space, const Value& res_key,
                                                     const Value& version, std::string_view content_str,
                                                     std::string_view file_name, const Value& ext) {
  const std::optional<std::string> dir = static_get_res_version_path(sdk, name_space, res_key, version, ext);
  // An unusable version name means that nothing is written, and the caller is not told.
  if (!dir) return;
  sdk.use<File>().replace(*dir + "/" + std::string(file_name), content_str, /*is_full_path=*/true);
}

void MivoResSource::write_to_res_version_file(const Value& version, std::string_view content_str,
                                              std::string_view file_name) {
  static_write_to_res_version_file(sdk_, namespace_, res_key_, version, content_str, file_name, opts_);
}

std::optional<std::pair<Value, Value>> MivoResSource::_load_local_file_list_content(
    Sdk& sdk, const Value& name_space, const Value& res_key, const Value& version, const Value& ext) {
  // Returns the list and its description only as a pair: each is of use only with the other, so a
  // missing or spoilt one makes both count as absent.
  const std::optional<std::string> dir = static_get_res_version_path(sdk, name_space, res_key, version, ext);
  if (!dir) return std::nullopt;
  HttpResUtils& utils = sdk.use<HttpResUtils>();
  const std::string list_path = *dir + "/" + std::string(FILE_NAME_LIST_JSON);
  const std::string desc_path = *dir + "/" + std::string(FILE_LIST_DESC_JSON);
  if (!utils.file_exists(list_path)) {
    sdk.use<ResLog>().warn(kTag, "local file list not exists:" + list_path);
    return std::nullopt;
  }
  if (!utils.file_exists(desc_path)) {
    sdk.use<ResLog>().warn(kTag, "local file list desc not exists, download again:" + desc_path);
    return std::nullopt;
  }
  FileSystem& files = sdk.use<FileSystem>();
  // Both files are replaced whole, so text that does not decode was spoilt on the disk. A spoilt description
  // no longer tells which index the list belongs to: the list counts as absent, as without one.
  const auto read = [&](const std::string& path, bool is_list) -> std::optional<Value> {
    const std::string text = files.readfile_fullpath(path).value_or("");
    const Value decoded = json::decode(text);
    // An empty file is not reported as corrupt. An empty description ends as an empty map, so it
    // has no digest; an empty list file is dropped below if it decodes to nil.
    if (text.empty() || (is_list ? decoded.is_table() : decoded.is_map())) return decoded;
    sdk.use<ResLog>().warn(kTag, "record file is corrupt: " + path);
    return std::nullopt;
  };
  const std::optional<Value> list = read(list_path, true), desc = read(desc_path, false);
  if (!list || !desc || list->is_nil()) return std::nullopt;
  // The same test as after a fetch, because names read back from the disk are joined to folder
  // paths too.
  if (!is_safe_list(*list)) {
    sdk.use<ResLog>().warn(kTag, "local file list refused:" + list_path);
    return std::nullopt;
  }
  return std::pair{*list, desc->is_map() ? *desc : map()};
}

// --- Lists ---

// A backup list stands from the moment a changed list of its version is fetched until the files on disk
// have been compared with the new one: until then they belong to the backup, whatever list lies beside it.
std::optional<Value> MivoResSource::uncompared_backup_list(Sdk& sdk, const std::string& dir) {
  // A backup that cannot be decoded, or that names a destination outside the folder, counts as no
  // backup; the files are then judged without a former list.
  const std::string backup = dir + "/" + std::string(FILE_NAME_LIST_JSON) + std::string(kBackupSuffix);
  if (!sdk.use<HttpResUtils>().file_exists(backup)) return std::nullopt;
  const Value kept = json::decode(sdk.use<FileSystem>().readfile_fullpath(backup).value_or(""));
  if (kept.is_table() && is_safe_list(kept)) return kept;
  return std::nullopt;
}

void MivoResSource::_load_index_file_content(const std::string& index_file_url, const Value& index_file_md5,
                                             const Value& target_version, Callback file_list_cb) {
  const std::optional<std::pair<Value, Value>> local =
      _load_local_file_list_content(sdk_, namespace_, res_key_, target_version, opts_);
  const std::optional<std::string> dir = get_res_version_path(target_version);
  const std::optional<Value> backup = dir ? uncompared_backup_list(sdk_, *dir) : std::nullopt;
  // The former list travels with every success, also when the local list is reused: a backup found
  // here means that an earlier comparison has not finished, and same_version has to take it up
  // again.
  Value previous = backup.value_or(Value());
  if (local) {
    const Value md5 = local->second["md5"];
    // A description without a digest, such as the one of a single file, accepts the local list for
    // whatever index is asked for. Otherwise the digests have to match, or the index is fetched.
    if (md5.is_nil() || md5 == index_file_md5) {
      file_list_cb(true, local->first, previous);
      return;
    }
  }
  // With a usable backup at hand the local list is not moved over it: the files on disk still
  // belong to the older backup, and comparing them with the newer list would take outdated files
  // for current ones.
  if (local && !backup) {
    const std::string list_path = *dir + "/" + std::string(FILE_NAME_LIST_JSON);
    HttpResUtils& utils = sdk_.use<HttpResUtils>();
    const std::string backup_path = list_path + std::string(kBackupSuffix);
    // What lies here could not be read as a list, so it makes way for the rename. If it stays, the
    // rename is not tried.
    guarded_remove(sdk_, backup_path);
    // The fetch writes where the list lies: a list that cannot become the backup is the only one left.
    const auto [moved, message] = utils.file_exists(backup_path)
                                      ? std::pair<bool, std::string>{false, "the backup stays"}
                                      : utils.os_rename(list_path, backup_path);
    if (!moved) {
      sdk_.use<ResLog>().warn(kTag, concat("file list cannot become its backup and is kept: ", message));
      file_list_cb(false, CODES::RES_RENAME_PATH_FAILED, "rename res path failed");
      return;
    }
    previous = local->first;
  }
  // The fetch knows nothing of the former list; the callback adds it to the answer.
  fetch_index(
      index_file_md5, target_version,
      [file_list_cb, previous](bool ok, Args rest) {
        if (!ok) {
          file_list_cb(false, rest[0], rest[1]);
          return;
        }
        file_list_cb(true, rest[0], previous);
      },
      index_file_url);
}

void MivoResSource::fetch_index(const Value& index_file_md5, const Value& target_version,
                                Callback file_list_cb, const std::string& url) {
  const std::optional<std::string> dir = get_res_version_path(target_version);
  if (!dir) {
    file_list_cb(false, CODES::RES_VERSION_NOT_EXISTS, "version not exists");
    return;
  }
  const std::string list_path = *dir + "/" + std::string(FILE_NAME_LIST_JSON);
  // A second fetch of the same list joins the first.
  if (!list_fetches_[list_path].add(file_list_cb)) return;
  const auto answer = [this, list_path](Args results) {
    // The waiters are taken out and the entry erased before they are answered. A callback that
    // asks for the same list again then starts a new fetch instead of joining one that is already
    // over.
    Waiters waiters = std::move(list_fetches_[list_path]);
    list_fetches_.erase(list_path);
    waiters.answer(results);
  };
  HttpResUtils& utils = sdk_.use<HttpResUtils>();
  if (utils.file_exists(list_path))
    guarded_remove(sdk_, list_path);  // Without its description it is no list.
  const Value expected = index_file_md5;
  // Every way out of the fetch goes through `answer`, so all callers who joined hear the same
  // result. States other than "failed" and "complete" are passed over.
  const Callback on_state = [this, answer, list_path, dir = *dir, expected, url](const Value& state,
                                                                                 const Value& record) {
    if (state == "failed") {
      sdk_.use<ResLog>().warn(kTag, "download file list failed:" + url);
      return answer({false, record["err_code"].or_else(CODES::RES_DOWNLOAD_FAILED_UNKNOWN),
                     record["err_msg"].or_else("download err")});
    }
    if (state != "complete") return;
    const Value list = json::decode(sdk_.use<FileSystem>().readfile_fullpath(list_path).value_or(""));
    if (!is_safe_list(list)) {
      // A refused list must not stay: together with a description left in the folder, a later call
      // could take it for the stored list.
      guarded_remove(sdk_, list_path);
      return answer({false, CODES::RES_RESPONSE_INVALID, kInvalidList});
    }
    // Written only once the list has been accepted. The digest is the one from the update entry,
    // and _load_index_file_content compares it later to see whether this list is still current.
    const Value desc = map({{"md5", expected}, {"type", "sdk"}});
    sdk_.use<File>().replace(dir + "/" + std::string(FILE_LIST_DESC_JSON), json::encode(desc).value_or("{}"),
                             /*is_full_path=*/true);
    answer({true, list});
  };
  const MivoHttpDownloadModel::Creation created =
      sdk_.use<ResModelFactory>().get_http_res_model().create_task(
          url, map({{"name", FILE_NAME_LIST_JSON}, {"dest_path", *dir}, {"md5", index_file_md5}}),
          map({{"storage_type", STORAGE_TYPE::EXTERNAL_OTHER}, {"enable_download_range", true}}), on_state);
  // A task that could not be created reports no state, so the waiters are answered here. Left in
  // the map, the entry would make later requests join a fetch that does not run.
  if (!created.task) return answer({false, created.code, created.message});
  created.task->start_download();
}

// Tries the addresses in turn and needs at least one. With three URLs the attempts are 0, 1 and 2,
// and only the error of the last one reaches cb. A failed first attempt may already have moved the
// old list to its backup; the next attempt finds it there and still hands it on as the former
// list.
void MivoResSource::load_with_retries(const std::vector<std::string>& urls, size_t attempt, const Value& md5,
                                      const Value& version, Callback cb) {
  _load_index_file_content(urls[attempt], md5, version,
                           [this, urls, attempt, md5, version, cb](bool ok, Args rest) {
                             if (ok || attempt + 1 >= urls.size()) {
                               if (ok) {
                                 cb(true, rest[0], rest[1]);
                                 return;
                               }
                               {
                                 cb(false, rest[0], rest[1]);
                                 return;
                               }
                             }
                             load_with_retries(urls, attempt + 1, md5, version, cb);
                           });
}

void MivoResSource::_load_bz_file_list_with_type(const Value& update_info, std::string_view type,
                                                 const Value& address_list, Callback cb) {
  const Value version = update_info["version"].or_else(0);
  const Value body = update_info["update_body"].is_map() ? update_info["update_body"] : map();
  const std::string base_url = strip(body["baseUrl"]), base_path = strip(body["basePath"]);
  // An empty type leaves the choice to the update entry; load_origin_bz_file_list forces ORIGIN.
  const std::string list_type = type.empty() ? to_text(update_info["file_list_type"]) : std::string(type);
  const bool origin = list_type == FILE_LIST_TYPE::ORIGIN;
  // Any type other than origin and patch gives a nil part, whose index name is empty, so the call
  // ends with RES_INDEX_FILE_EMPTY below.
  const Value part = origin ? body["origin"] : list_type == FILE_LIST_TYPE::PATCH ? body["patch"] : Value();
  const std::string folder = strip(part["folder"]);
  const Value ext = map({{"folder", folder}, {"is_single_file_mode", false}});
  // Keeps the origin list of one version at a time, for get_origin_file_list_info. Patch lists are
  // not cached.
  const auto cache = [this, origin, version](const Value& list) {
    if (origin) bz_origin_list_cache_info_ = map({{"version", version}, {"list_info", list}});
  };
  // An origin that names a file needs no index: a list of one entry is made up from the part
  // itself, with the last segment of the path as its destination.
  if (origin && !strip(part["file"]).empty()) {
    const std::string path = strip(part["file"]);
    const Value list = list_of({map({{"from", path},
                                     {"to", last_segment(path)},
                                     {"size", part["size"].or_else(0)},
                                     {"md5", part["file_md5"]}})});
    if (!is_safe_list(list)) {
      sdk_.use<ResLog>().warn(kTag, "single file refused:" + path);
      cb(false, CODES::RES_RESPONSE_INVALID, kInvalidList);
      return;
    }
    // The description marks the directory as a resource, as for any other list.
    write_to_res_version_file(version, R"({"type":"sdk"})", FILE_LIST_DESC_JSON);
    cache(list);
    ext.set("is_single_file_mode", true);
    {
      cb(true, list, Value(), ext);
      return;
    }
  }
  const std::string index = strip(part["indexFile"]);
  if (index.empty()) {
    sdk_.use<ResLog>().warn(kTag, concat("index file is empty, type:", list_type, ", namespace:", namespace_,
                                         ", res_key:", res_key_));
    {
      cb(false, CODES::RES_INDEX_FILE_EMPTY, "index file is empty");
      return;
    }
  }
  // The first address is the base URL with folder and index but without the base path; the further
  // addresses get the base path as well. With base path "p", folder "f" and index "i.json" that is
  // "/f/i.json" after the base URL and "/p/f/i.json" after each other address.
  std::vector<std::string> urls{base_url + (folder.empty() ? "" : "/" + folder) + "/" + index};
  std::string remote;
  for (const std::string& piece : {base_path, folder, index}) {
    if (!piece.empty()) remote += (remote.empty() ? "" : "/") + piece;
  }
  for (const Value& address : (address_list.is_table() ? address_list : list_of({})).items()) {
    // The base URL does not count towards the limit: if the limit were 3, the vector would hold up
    // to four addresses.
    if (urls.size() > FILE_LIST_MAX_RETRY_TIME) break;
    urls.push_back(strip(address) + "/" + remote);
  }
  load_with_retries(urls, 0, part["indexMd5"], version, [cb, cache, ext](bool ok, Args rest) {
    if (!ok) {
      cb(false, rest[0], rest[1]);
      return;
    }
    // The origin list is cached before cb runs, so a request made from cb is already answered from
    // memory.
    cache(rest[0]);
    cb(true, rest[0], rest[1], ext);
  });
}

void MivoResSource::load_origin_bz_file_list(const Value& update_info, const Value& address_list,
                                             Callback cb) {
  _load_bz_file_list_with_type(update_info, FILE_LIST_TYPE::ORIGIN, address_list, std::move(cb));
}

void MivoResSource::get_origin_file_list_info(const Value& update_version, const Value& update_info,
                                              const Value& address_list, Callback cb) {
  // The version has to match as well as the list being there, because a load for another version
  // replaces the cached one. A miss goes through the ordinary load, which fills the cache.
  if (bz_origin_list_cache_info_.has("list_info") &&
      bz_origin_list_cache_info_["version"] == update_version) {
    cb(true, bz_origin_list_cache_info_["list_info"]);
    return;
  }
  load_origin_bz_file_list(update_info, address_list, [cb](bool ok, Args rest) {
    ok ? cb(true, rest[0]) : cb(false, rest[0], rest[1]);
  });
}

Value MivoResSource::_to_model_download_list_format(const Value& version, const Value& pending_file_list,
                                                    std::string_view folder,
                                                    std::string_view base_path) const {
  // Without pending files the result is an empty map with no "file_list" key.
  if (!pending_file_list.is_table() || pending_file_list.empty()) return map();
  const std::string dir = get_res_version_path(version).value_or("");
  const std::string list_folder = trim_slashes(folder), path_prefix = trim_slashes(base_path);
  const Value items = list();
  for (const Value& entry : pending_file_list.items()) {
    const std::string from = strip(entry["from"]), from_folder = strip(entry["from_folder"]);
    if (from.empty()) continue;
    const bool has_to = entry.has("to");
    const std::string to = strip(entry["to"]);
    // Gives the folder, not the file. In a version folder "/v", from "a/b.bin" without a "to" goes
    // to "/v/a/", an empty "to" means "/v" itself, and to "c/d.bin" gives "/v/c/".
    const std::string dest = !has_to      ? parent_of(dir + "/" + from)
                             : to.empty() ? dir
                                          : parent_of(dir + "/" + to);
    // An entry's own folder takes precedence over the folder of the list; the base path goes in
    // front of either.
    std::string remote = !from_folder.empty()   ? from_folder + "/" + from
                         : !list_folder.empty() ? list_folder + "/" + from
                                                : from;
    if (!path_prefix.empty()) remote = path_prefix + "/" + remote;
    items.push(map({{"path", remote},
                    {"dest_path", dest},
                    {"md5", entry["md5"]},
                    {"size", entry["size"].or_else(0)},
                    {"name", last_segment(!to.empty() ? to : remote)}}));
  }
  return map({{"file_list", items}});
}

// --- Pending files ---

void MivoResSource::check_update_file_list(const Value& last_downloading_info, const Value& address_list,
                                           const Value& update_info, Callback file_list_cb) {
  // The base URL and the version are tested before anything is fetched or written, and each
  // failure has its own code.
  const Value body = update_info["update_body"];
  if (strip(body["baseUrl"]).empty()) {
    file_list_cb(false, CODES::RES_BASE_URL_EMPTY, "base url or path is empty");
    return;
  }
  // new_version and same_version read the optional path of this version without a test of their
  // own, so this check has to come before them.
  if (!get_res_version_path(update_info["version"])) {
    {
      file_list_cb(false, CODES::RES_VERSION_NOT_EXISTS, "version not exists");
      return;
    }
  }
  const Value last = last_downloading_info.is_map() ? last_downloading_info : map();
  // With a handler registered for this namespace and key, the game chooses the files. Its answer
  // carries the folder first and the counts after it, hence rest[0] and rest.from(1).
  if (sdk_.use<NamespaceDispatcher>().check_has_request_file_list_handler(namespace_, res_key_)) {
    return from_game(update_info, last, address_list, [this, update_info, file_list_cb](bool ok, Args rest) {
      if (!ok) {
        file_list_cb(false, rest[0], rest[1]);
        return;
      }
      finish(update_info, rest[0], file_list_cb, rest.from(1));
    });
  }
  _load_bz_file_list_with_type(
      update_info, "", address_list, [this, update_info, last, file_list_cb](bool ok, Args rest) {
        if (!ok) {
          file_list_cb(false, rest[0], rest[1]);
          return;
        }
        const Value list = rest[0], previous = rest[1], ext = rest[2];
        // A single file is not compared with the disk: it is reported as wholly pending, with 0
        // bytes done and 0 of 1 files finished.
        if (ext["is_single_file_mode"].is_true()) {
          if (list.empty()) {
            file_list_cb(false, CODES::RES_INDEX_FILE_EMPTY, "single file empty");
            return;
          }
          const Value info =
              _to_model_download_list_format(update_info["version"], list, ext["folder"].text_or(""),
                                             strip(update_info["update_body"]["basePath"]));
          const int64_t size = read_size(list.at(0)["size"]).value_or(0);
          info.set("file_ext",
                   map({{"total_size", size}, {"base_url", base_url_of(update_info["update_body"])}}));
          // This path does not pass through new_version, which otherwise does this, so the
          // unfinished older version is given up here.
          give_up_unfinished(last, update_info["version"]);
          {
            file_list_cb(true, info, 0, size, 0, 1);
            return;
          }
        }
        _process_pending_download_file_list(list, previous, update_info, last, false, {},
                                            [this, update_info, ext, file_list_cb](Args counts) {
                                              finish(update_info, ext["folder"], file_list_cb, counts);
                                            });
      });
}

// The full origin list is loaded first because it is what the game chooses from. The game's answer
// may bring its own folder, digest and size; the folder and digest of the origin stand in where it
// does not.
void MivoResSource::from_game(const Value& update_info, const Value& last, const Value& address_list,
                              Callback cb) {
  load_origin_bz_file_list(update_info, address_list, [this, update_info, last, cb](bool ok, Args rest) {
    if (!ok) {
      cb(false, rest[0], rest[1]);
      return;
    }
    const Value origin_folder = rest[2]["folder"];
    const Value ask = map({{"origin_file_list", rest[0]}});
    // Shared between copies of the callback, so that an answer through one of them is seen by the
    // others.
    const auto answered = std::make_shared<bool>(false);
    sdk_.use<NamespaceDispatcher>().request_file_list(
        namespace_, res_key_,
        [this, update_info, last, origin_folder, cb, answered](bool succ, Args answer) {
          if (std::exchange(*answered, true)) return;  // A second answer changes nothing.
          if (!succ) {
            cb(false, answer[0], answer[1]);
            return;
          }
          // Nil means that the game wants no files, which leads to a success with an empty list.
          const Value list = answer[0].is_nil() ? list_of({}) : answer[0];  // Anything else must be a list.
          if (!is_safe_list(list)) {
            cb(false, CODES::RES_RESPONSE_INVALID, kInvalidList);
            return;
          }
          const Value desc = answer[1].is_map() ? answer[1] : map();
          const Value folder = desc["folder"].or_else(origin_folder);
          const Value md5 = desc["indexMd5"].or_else(update_info["update_body"]["origin"]["indexMd5"]);
          write_to_res_version_file(update_info["version"],
                                    json::encode(map({{"md5", md5}, {"type", "game"}})).value_or("{}"),
                                    FILE_LIST_DESC_JSON);
          // Compared with the last download like a list of the service, without a previous list.
          _process_pending_download_file_list(list, {}, update_info, last, true, desc,
                                              [cb, folder](Args counts) {
                                                // Puts success and folder in front of the five
                                                // counts, the order that check_update_file_list
                                                // takes apart again.
                                                Values values{true, folder};
                                                values.append(counts);
                                                cb.apply(values);
                                              });
        },
        ask);
  });
}

// The counts come as pending entries, bytes done, total bytes, files finished and number of files.
void MivoResSource::finish(const Value& update_info, const Value& folder, Callback cb, Args counts) {
  const Value info = _to_model_download_list_format(update_info["version"], counts[0], strip(folder),
                                                    strip(update_info["update_body"]["basePath"]));
  const int64_t done = read_size(counts[1]).value_or(0), total = read_size(counts[2]).value_or(0);
  // The downloader gets the remaining size, not the whole: a total of 1000 with 300 done gives 300
  // less, so 700. If more is done than the total says, the result is held at 0.
  info.set("file_ext", map({{"total_size", std::max<int64_t>(0, saturating_sub(total, done))},
                            {"base_url", base_url_of(update_info["update_body"])}}));
  cb(true, info, counts[1], counts[2], counts[3], counts[4]);
}

void MivoResSource::_process_pending_download_file_list(const Value& index_file_list,
                                                        const Value& bak_old_file_list,
                                                        const Value& update_info,
                                                        const Value& last_downloading_info,
                                                        bool is_custom_file_list,
                                                        const Value& custom_file_desc, Callback cb) {
  const int64_t count = index_file_list.is_table() ? static_cast<int64_t>(index_file_list.size()) : 0;
  // An empty list is a success with nothing to do. It returns before new_version and same_version,
  // so no file and no older version is touched.
  if (count == 0) {
    cb(list_of({}), 0, 0, 0, 0);
    return;
  }
  int64_t total_size = 0;
  // The total of the update entry describes the service's list and not the game's choice. For the
  // latter the size in its description counts and, if that is 0 or missing, the sum over the
  // entries.
  if (is_custom_file_list) {
    total_size = read_size(custom_file_desc["size"]).value_or(0);
    if (total_size == 0) {
      for (const Value& entry : index_file_list.items())
        total_size = saturating_add(total_size, read_size(entry["size"]).value_or(0));
    }
  } else {
    total_size = read_size(update_info["total_size"]).value_or(0);
  }
  // A missing last version is compared as empty text. Different versions lie in different folders,
  // so files are carried over from one to the other; for the same version they are checked where
  // they are.
  if (version_compare(version_text(last_downloading_info["version"].or_else("")),
                      version_text(update_info["version"].or_else(""))) != 0) {
    return new_version(index_file_list, update_info, last_downloading_info, total_size, cb);
  }
  same_version(index_file_list, bak_old_file_list, update_info, total_size, cb);
}

void MivoResSource::new_version(const Value& list, const Value& update_info, const Value& last,
                                int64_t total_size, Callback cb) {
  const Value last_version = last["version"];
  const int64_t count = static_cast<int64_t>(list.size());
  // Each answer of this method goes through here, so the older unfinished folder is removed only
  // after its usable files have been taken over.
  const auto finishing = [this, last, update_info, cb](Args answer) {
    give_up_unfinished(last, update_info["version"]);
    cb.apply(answer);
  };
  // Reuse needs a known last version and origin lists on both sides. Otherwise there is no former
  // list and all entries are pending.
  const bool reuse = !last_version.is_nil() && update_info["file_list_type"] == FILE_LIST_TYPE::ORIGIN &&
                     last["file_list_type"] == FILE_LIST_TYPE::ORIGIN;
  std::optional<std::pair<Value, Value>> previous =
      reuse ? _load_local_file_list_content(sdk_, namespace_, res_key_, last_version, opts_) : std::nullopt;
  const std::optional<std::string> last_folder = reuse ? get_res_version_path(last_version) : std::nullopt;
  const std::optional<Value> backup = last_folder ? uncompared_backup_list(sdk_, *last_folder) : std::nullopt;
  // A backup takes the place of the stored list, since the files in the folder still belong to it.
  if (backup) previous = {*backup, map()};
  std::string source;
  const Value md5_by_name = map();
  if (previous && previous->first.is_table() && !previous->first.empty()) {
    for (const Value& entry : previous->first.items()) md5_by_name.set(destination_name(entry), entry["md5"]);
    // The presence of the first listed file alone decides where the old files are taken from: the
    // version folder is tried first, then the recorded location.
    const std::string first = destination_name(previous->first.at(0));
    const std::string last_dir = last_folder.value_or("");
    std::string location = last["res_location"].text_or("");
    if (location.ends_with('/')) location.pop_back();
    File& files = sdk_.use<File>();
    if (!first.empty() && !last_dir.empty() && files.exists_fullpath(last_dir + "/" + first)) {
      source = last_dir;
    } else if (!first.empty() && !location.empty() && files.exists_fullpath(location + "/" + first)) {
      source = location;
    }
  }
  const Value pending = list_of({}), candidates = list_of({});
  for (const Value& entry : list.items()) {
    const std::string name = destination_name(entry);
    // An entry can be taken over if name and digest both match. A file without a digest in the
    // former list is downloaded, because nothing shows that it is unchanged.
    const Value known = md5_by_name[name];
    (!name.empty() && !known.is_nil() && known == entry["md5"] ? candidates : pending).push(entry);
  }
  // Nothing to take over: the complete list is pending, with 0 bytes and 0 files done.
  if (candidates.empty() || source.empty()) return finishing({list, 0, total_size, 0, count});
  const std::string target = *get_res_version_path(update_info["version"]);
  // A complete version may still be in use and keeps its files, so they are copied. An unfinished
  // one is about to be given up, so its files are moved.
  const bool copy = last["state"] == PUBLIC_DOWNLOAD_STATE::COMPLETE;
  // The files taken over are written over what stands in the new version's folder and, moved, leave the old.
  StorageGuard& guard = sdk_.use<StorageGuard>();
  if (!guard.may_remove(target, kRemover) || (!copy && !guard.may_remove(source, kRemover))) {
    return finishing({list, 0, total_size, 0, count});
  }
  const Value sources = list_of({}), moves = map();
  for (const Value& entry : candidates.items()) {
    const std::string name = destination_name(entry);
    sources.push(source + "/" + name);
    // The source path is the key: both the sizes and the failures are looked up by it afterwards.
    moves.set(source + "/" + name, target + "/" + name);
  }
  File& files = sdk_.use<File>();
  // The sizes are asked for before the files are moved, since a renamed file is no longer at its
  // source path.
  files.batch_info(
      sources,
      [this, candidates, pending, moves, copy, source, total_size, count, finishing](const Value& sizes) {
        const Callback moved = [candidates, pending, source, sizes, total_size, count, finishing](bool ok,
                                                                                                  Args rest) {
          const Value failures = rest[2].is_map() ? rest[2] : map();
          // A failure that names no path may have taken nothing over.
          const bool none_taken = !ok && failures.empty();
          int64_t done = 0, finished = 0;
          for (const Value& entry : candidates.items()) {
            const std::string path = source + "/" + destination_name(entry);
            // A failed file goes back to the pending ones. Of 5 candidates with one path in the
            // failures, 4 count as finished; a failure without any path makes all 5 pending.
            if (none_taken || failures.has(path)) {
              pending.push(entry);
              continue;
            }
            ++finished;
            const std::optional<int64_t> size = read_size(sizes[path]["size"]);
            // The size found on disk counts before the listed one, and the sum saturates instead
            // of overflowing.
            done = saturating_add(done, size ? *size : read_size(entry["size"]).value_or(0));
          }
          finishing({pending, done, total_size, finished, count});
        };
        // Files left in the new folder by an earlier try are replaced.
        const Value options = map({{"is_fullpath", true}, {"override", true}});
        copy ? sdk_.use<File>().batch_copy(moves, moved, options)
             : sdk_.use<File>().batch_rename(moves, moved, options);
      },
      map({{"is_full_path", true}, {"check_size", true}}));
}

void MivoResSource::give_up_unfinished(const Value& last, const Value& update_version) {
  const Value version = last["version"];
  // The test for nil matters: static_remove_downloading_version takes a nil version as the whole
  // resource and would remove every version of it. A complete version is kept.
  if (version.is_nil() || last["state"] == PUBLIC_DOWNLOAD_STATE::COMPLETE) return;
  // The version being downloaded is kept, because its files are what the download continues from.
  if (version_compare(version_text(version), version_text(update_version.or_else(""))) == 0) return;
  static_remove_downloading_version(sdk_, namespace_, res_key_, version, opts_);
}

// Sorts the entries by the former list. A file whose digest changed is deleted and downloaded
// again; one with the same digest, or unknown to the former list, counts as finished if it exists.
// Contents are not hashed here, so a changed file that stayed on disk would pass as finished,
// which is why the deletions come before the check.
void MivoResSource::same_version(const Value& list, const Value& previous, const Value& update_info,
                                 int64_t total_size, Callback cb) {
  const std::string dir = *get_res_version_path(update_info["version"]);
  // The first entry speaks for the whole list. If it has a size, the listed sizes are summed and
  // the host is not asked for sizes.
  const bool has_sizes = !list.empty() && list.at(0).has("size");
  const Value pending = list_of({}), deletions = list_of({}), checks = list_of({});
  // The entry of each path on the check list, in the same order, with its listed size read while it is at
  // hand.
  struct Checked {
    Value entry;
    int64_t listed_size;
  };
  // Shared, because the answer about the files may come after this method has returned.
  auto checked = std::make_shared<std::vector<Checked>>();
  {
    // Holds views into `previous`, so it is confined to this block and is gone before any callback
    // runs.
    const DigestsByName known(previous);
    checked->reserve(list.size());
    // Each path is joined here and copied once into its text, which then holds its bytes in one allocation.
    std::string joined = dir + "/";
    const size_t dir_end = joined.size();
    // The walk sees the entries in place, so it calls out to nothing: the skipped entries are logged after.
    int skipped = 0;
    list.all_entries([&](const Value&, const Value& entry) {
      const EntryFields fields(entry);
      std::string spare;
      const std::string_view name = fields.destination(spare);
      if (name.empty()) {
        ++skipped;
        return true;
      }
      // Cuts the text back to the folder and its slash, so the next name replaces the last one:
      // "/v/a.bin" becomes "/v/" and then "/v/b.bin".
      joined.resize(dir_end);
      Value path(std::string_view(joined.append(name)));
      const std::optional<const Value*> md5 = known.find(name);
      // A name missing from the former list is no reason to delete: the file is only checked for
      // presence. Without a former list this holds for all entries.
      if (md5 && !same_field(*md5, fields.md5)) {
        deletions.push(std::move(path));
        pending.push(entry);
      } else {
        // `checks` and `checked` grow together, so the same index means the same file in both.
        checks.push(std::move(path));
        checked->push_back({entry, fields.size ? read_size(*fields.size).value_or(0) : 0});
      }
      return true;
    });
    for (; skipped > 0; --skipped)
      sdk_.use<ResLog>().warn(kTag, "file list entry without destination skipped");
  }
  const int64_t count = static_cast<int64_t>(list.size());
  const auto check = [this, dir, pending, checks, checked, has_sizes, total_size, count, cb](bool compared) {
    // The backup goes only when no outdated file is left. If it went earlier, a later run could no
    // longer tell which files are old.
    if (compared) {
      const auto [removed, message] =
          guarded_remove(sdk_, dir + "/" + std::string(FILE_NAME_LIST_JSON) + std::string(kBackupSuffix));
      sdk_.use<ResLog>().debug(kTag, concat("remove backup list:", removed, " ", message));
    }
    const auto count_present = [pending, checks, checked, has_sizes, total_size, count,
                                cb](const Value& statuses) {
      int64_t done = 0, finished = 0;
      size_t index = 0;
      // Hosts answer in the order of the question as a rule: their entries are read in turn, and a path is
      // looked up only where the next entry is not its own.
      Value::Range<Value::Entry> answers = statuses.entries();
      auto answer = answers.begin();
      for (const Value& path : checks.items()) {
        Checked& item = (*checked)[index++];
        Value status;
        // For the question a, b, c and the answer a, c, b: a is read in turn, b is looked up
        // because c comes next, and c is then read in turn again.
        if (!(answer == answers.end()) && (*answer).key == path) {
          status = (*answer).value;
          ++answer;
        } else {
          status = statuses[path.view()];
        }
        // A path without an answer has no "exists" and is downloaded.
        if (!status["exists"].truthy()) {
          pending.push(std::move(item.entry));  // Each path is counted once: the entry is not needed again.
          continue;
        }
        ++finished;
        // The size on disk is read only for lists without sizes. If it is unreadable, the listed
        // size stands in, which is 0 there unless the entry has one.
        const std::optional<int64_t> size = has_sizes ? std::nullopt : read_size(status["size"]);
        done = saturating_add(done, size.value_or(item.listed_size));
      }
      cb(pending, done, total_size, finished, count);
    };
    if (checks.empty()) return count_present(map());
    sdk_.use<File>().batch_info(checks, count_present,
                                map({{"is_full_path", true}, {"check_size", !has_sizes}}));
  };
  // No changed files means that the comparison is already done, so the backup can go at once.
  if (deletions.empty()) return check(true);
  sdk_.use<StorageGuard>().batch_remove(
      deletions,
      [this, list, dir, deletions, check](bool ok, Args) {
        // A failed removal still counts as done if none of the files is on disk any more.
        // Otherwise keep_unremoved has dealt with the backup, and it stays.
        check(ok || !keep_unremoved(list, dir, deletions));
      },
      kRemover);
}

// Returns true if at least one outdated file is still on disk, whether or not the backup could be
// rewritten. The caller then keeps the backup.
bool MivoResSource::keep_unremoved(const Value& list, const std::string& dir, const Value& deletions) {
  std::set<std::string> stale;
  for (const Value& path : deletions.items()) {
    if (sdk_.use<File>().exists_fullpath(path.text())) stale.insert(path.text());
  }
  if (stale.empty()) return false;
  // A changed file still on disk would pass for the new one by its presence: its digest is marked unknown, so
  // that every later comparison removes it, while the other files are judged by the list they came by.
  const Value kept = list_of({});
  for (const Value& entry : list.items()) {
    // The path has to be put together exactly as in same_version, since it is matched as text with
    // the paths of the deletions.
    if (!stale.contains(dir + "/" + destination_name(entry))) {
      kept.push(entry);
      continue;
    }
    // Copied because the same entry may stand among the pending files; a changed digest there
    // would reach the downloader.
    const Value unknown = deep_copy(entry);
    unknown.set("md5", kUnknownDigest);
    kept.push(unknown);
  }
  // Until it is rewritten, the backup that the files were compared with stays: it still names them.
  const std::string backup = dir + "/" + std::string(FILE_NAME_LIST_JSON) + std::string(kBackupSuffix);
  const std::optional<std::string> text = json::encode(kept);
  const bool written = text && sdk_.use<File>().replace(backup, *text, /*is_full_path=*/true);
  sdk_.use<ResLog>().warn(
      kTag, concat("changed files stay on disk: ", stale.size(), ", backup list rewritten:", written));
  return true;
}

// --- Removal ---

bool MivoResSource::static_remove_downloading_version(Sdk& sdk, const Value& name_space, const Value& res_key,
                                                      const Value& version, const Value& ext) {
  // A nil version means the whole resource with all its versions, while an invalid name is
  // refused. The difference is deliberate in the tests below: only a named version can be removed
  // file by file.
  if (!version.is_nil() && !LocalResStore::is_valid_value_name(version)) return false;
  const std::string target = version.is_nil()
                                 ? static_get_res_path(sdk, name_space, res_key, ext)
                                 : *static_get_res_version_path(sdk, name_space, res_key, version, ext);
  bool result = false;
  // Where folders can be removed whole, one call does it. On Windows without that host function
  // the stored list tells which files to remove one at a time.
  if (sdk.os() != Os::kWindows ||
      sdk.use<HostCalls>().is_support_function(NATIVE_SUPPORT_FUNCTION_NAMES::FILE_DIR_OPERATION)) {
    result = sdk.use<StorageGuard>().remove(target, kRemover).ok;
  } else if (!version.is_nil()) {
    const std::optional<std::pair<Value, Value>> local =
        _load_local_file_list_content(sdk, name_space, res_key, version, ext);
    // Without the list the files are not known by name: nothing is removed and the result stays
    // false.
    if (!local) {
      sdk.use<ResLog>().warn(kTag, "remove version without a local file list:" + target);
    } else {
      HttpResUtils& utils = sdk.use<HttpResUtils>();
      std::set<std::string> folders;
      // The listed files go first, while list and description both still stand, so a removal cut
      // short here can be repeated from them.
      for (const Value& entry : local->first.items()) {
        const std::string path = target + "/" + destination_name(entry);
        guarded_remove(sdk, path);
        guarded_remove(sdk, path + std::string(kPartialSuffix));
        folders.insert(parent_of(path));
      }
      // The list's own partial download, its backup and its description go too, so that the folder can.
      const std::string list_path = target + "/" + std::string(FILE_NAME_LIST_JSON);
      for (const std::string& beside :
           {list_path + std::string(kPartialSuffix), list_path + std::string(kBackupSuffix),
            target + "/" + std::string(FILE_LIST_DESC_JSON)}) {
        if (utils.file_exists(beside)) guarded_remove(sdk, beside);
      }
      result = guarded_remove(sdk, list_path).first;
      // The set is sorted, so "/v/a/" comes before "/v/a/b/". Walking it backwards removes the
      // inner folder before the one that holds it.
      for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        result =
            guarded_remove(
                sdk, trim_slashes(*folder).empty() ? *folder : std::string(Path::trim_end_separator(*folder)))
                .first;
      }
      // The result of the version folder itself replaces those of the steps before it and is what
      // the caller gets.
      result = guarded_remove(sdk, target).first;
    }
  }
  sdk.use<ResLog>().debug(kTag, concat("remove version, namespace:", name_space, ", res_key:", res_key,
                                       ", version:", version, ", result:", result));
  return result;
}

bool MivoResSource::remove_version(const Value& version) const {
  return static_remove_downloading_version(sdk_, namespace_, res_key_, version, opts_);
}

void MivoResSource::list_version_folders(std::function<void(std::vector<std::string>)> cb) const {
  // The answer may come after this adapter is gone: it uses nothing of it.
  const FileResult asked = sdk_.use<File>().list_directory(
      get_res_path(), false, true, [cb](const Value& entries) { cb(LocalResStore::folder_names(entries)); });
  // If the question could not be put, the listing will not answer, so cb gets an empty list here.
  if (!asked) cb({});
}

void MivoResSource::mark_update_res_invalid(const Value& name_space, const Value& res_key,
                                            const Value& version, const Value& ext) {
  static_mark_update_res_invalid(sdk_, name_space, res_key, version, ext);
}

// Removes the list alone. Without it the local record counts as absent and the next check fetches
// the index again, while the files stay. No backup is made here, so unless one already stands, the
// files are then judged by presence only.
void MivoResSource::static_mark_update_res_invalid(Sdk& sdk, const Value& name_space, const Value& res_key,
                                                   const Value& version, const Value& ext) {
  const std::optional<std::string> dir = static_get_res_version_path(sdk, name_space, res_key, version, ext);
  if (dir) guarded_remove(sdk, *dir + "/" + std::string(FILE_NAME_LIST_JSON));
}

// Makes the static functions available to callers that pass namespace, key and options themselves;
// no MivoResSource object is involved.
void describe_mivo_res_source(Sdk& sdk, Exports& exports) {
  using Source = MivoResSource;
  exports.constant("FILE_NAME_LIST_JSON", Source::FILE_NAME_LIST_JSON);
  exports.constant("FILE_LIST_DESC_JSON", Source::FILE_LIST_DESC_JSON);
  exports.constant("FILE_LIST_MAX_RETRY_TIME", Source::FILE_LIST_MAX_RETRY_TIME);
  exports.constant("UPDATE_INFO_FILE_LIST_TYPE", file_list_types());
  // Namespaces and keys come from the caller here: one that cannot be a folder names no path.
  const auto named = [](const Value& name_space, const Value& res_key) {
    return LocalResStore::is_valid_value_name(name_space) && LocalResStore::is_valid_value_name(res_key);
  };
  exports.function("check_res_update", [](Callback cb, const Value& server_update_info) {
    cb(true, parse_res_update(server_update_info));
  });
  exports.function("static_get_res_path",
                   [&sdk, named](const Value& name_space, const Value& res_key, const Value& ext) {
                     if (!named(name_space, res_key)) return Value();
                     return Value(Source::static_get_res_path(sdk, name_space, res_key, ext));
                   });
  exports.function("static_get_res_version_path", [&sdk, named](const Value& name_space, const Value& res_key,
                                                                const Value& version, const Value& ext) {
    const std::optional<std::string> path =
        named(name_space, res_key)
            ? Source::static_get_res_version_path(sdk, name_space, res_key, version, ext)
            : std::nullopt;
    // Nil stands for a refused name as well as for a version that gives no path.
    return path ? Value(*path) : Value();
  });
  exports.function(
      "static_remove_downloading_version",
      [&sdk, named](const Value& name_space, const Value& res_key, const Value& version, const Value& ext) {
        return named(name_space, res_key) &&
               Source::static_remove_downloading_version(sdk, name_space, res_key, version, ext);
      });
  exports.function("mark_update_res_invalid", [&sdk, named](const Value& name_space, const Value& res_key,
                                                            const Value& version, const Value& ext) {
    if (named(name_space, res_key))
      Source::static_mark_update_res_invalid(sdk, name_space, res_key, version, ext);
  });
  exports.function("static_write_to_res_version_file",
                   [&sdk, named](const Value& name_space, const Value& res_key, const Value& version,
                                 const Value& content_str, const Value& file_name, const Value& ext) {
                     // The file name is tested like the folder names because it is joined to the
                     // version path too.
                     if (!named(name_space, res_key) || !LocalResStore::is_valid_value_name(file_name))
                       return;
                     Source::static_write_to_res_version_file(sdk, name_space, res_key, version,
                                                              to_text(content_str), to_text(file_name), ext);
                   });
  exports.function(
      "_load_local_file_list_content",
      [&sdk, named](const Value& name_space, const Value& res_key, const Value& version, const Value& ext) {
        const std::optional<std::pair<Value, Value>> local =
            named(name_space, res_key)
                ? Source::_load_local_file_list_content(sdk, name_space, res_key, version, ext)
                : std::nullopt;
        // An absent list gives no values at all rather than two nils.
        return local ? Values{local->first, local->second} : Values{};
      });
}

MivoResSysModel::MivoResSysModel(Sdk& sdk) : MivoResTypeModel(sdk) { log_debug("_init begin:"); }

}  // namespace vuvodez
