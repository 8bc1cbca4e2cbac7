#include "vuvodez/res/brisla/page_cache.h"

#include <memory>
#include <vector>

#include "vuvodez/core/host.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/log/version_check.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/res/model/local_res_store.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/storage_guard.h"
#include "vuvodez/runtime/string_utils.h"
#include "vuvodez/runtime/version_compare.h"

namespace vuvodez {

namespace {

constexpr std::string_view kTag = "vuvodez_brisla";
constexpr std::string_view kCacheFile = "vuvodez_brisla_res/config";
constexpr std::string_view kFileScheme = "file://";
// The owner of the served copies, and the asker of the removals of superseded ones, at the storage guard.
constexpr std::string_view kOwner = "offline pages";

bool is_active(const Value& status) { return status == 1 || status == "1"; }

int compare(const Value& a, const Value& b) { return PageCache::compare_versions_of(a, b); }

}  // namespace

// A release of one carried package, shared by the pages that it serves.
struct PageCache::Release {
  Value config;
  std::vector<std::string> codes;
};

std::optional<std::string> PageCache::page_code(const Value& url) {
  if (!url.is_text()) return std::nullopt;
  return url_clipping(url.text());
}

std::string PageCache::version_text(const Value& version) {
  // Page lists have never read a flag as a version.
  return version.is_bool() ? std::string() : vuvodez::version_text(version);
}

int PageCache::compare_versions_of(const Value& a, const Value& b) {
  return compare_versions(version_text(a), version_text(b));
}

bool PageCache::is_safe_entry_path(const Value& path) {
  if (path.is_nil()) return true;
  return path.is_text() && !LocalResStore::has_dotdot_segment(path.text()) &&
         path.text().find('\0') == std::string::npos;
}

Value PageCache::newest_version(const Value& paths) {
  Value newest;
  for (const auto& [version, path] : paths.entries()) {
    if (newest.is_nil() || compare(version, newest) > 0) newest = version;
  }
  return newest;
}

Value PageCache::newest_version_path(const Value& paths) {
  const Value version = newest_version(paths);
  return version.is_nil() ? Value() : paths.get(version);
}

Value PageCache::expire_on(const Value& published) {
  const std::optional<double> millis = read_finite(published);
  return millis ? Value(*millis) : Value();
}

bool PageCache::has_expired(const Value& expire_on) const {
  const double value = read_finite(expire_on).value_or(0);
  return value > 0 && value / 1000 < static_cast<double>(sdk_.use<ServerTime>().time());
}

std::string PageCache::ext_dir() const {
  return Path::trim_end_separator(sdk_.use<FileSystem>().get_ext_file_dir());
}

void PageCache::stat(std::string_view action, std::string_view code, const Value& result) {
  sdk_.use<Stat>().stat_action(action, code, result);
}

// --- The cache file ---

std::optional<Value> PageCache::stored_records() {
  const std::optional<std::string> text = sdk_.use<FileSystem>().readfile(kCacheFile);
  if (!text && sdk_.use<File>().exists(kCacheFile)) {
    sdk_.use<Log>().warn(kTag, "record file cannot be read, it is kept: ", kCacheFile);
    // Until they read, the folders that the records serve pages from are unknown.
    sdk_.use<StorageGuard>().records_unread(kOwner, concat(ext_dir(), "/", kRoot));
    return std::nullopt;
  }
  sdk_.use<StorageGuard>().records_read(kOwner);
  const Value decoded = text && !text->empty() ? json::decode(*text) : Value();
  if (text && !text->empty() && !decoded.is_map())
    sdk_.use<Log>().warn(kTag, "record file is corrupt: ", kCacheFile);
  return decoded.is_map() && !decoded.empty() ? decoded : map();
}

// Every record read is saved when it is set, so only those held while the file could not be read outlive a
// load.
void PageCache::load_webview_cache_config() {
  if (held_.is_read()) records_ = map();
  held_.unread();
  join_stored_records();
}

void PageCache::set_record(std::string_view code, Value record) {
  held_.put(std::string(code), record);
  records_.set(code, std::move(record));
}

// A record set meanwhile goes over the stored one of its page, which keeps the versions that it lists: their
// folders are still served and removed through it.
bool PageCache::join_stored_records() {
  const std::optional<Value> stored = stored_records();
  if (!stored) return false;
  const Value& records = *stored;
  const auto erase = [&records](const std::string& code) { records.erase(code); };
  const auto put = [&records](const std::string& code, const Value& held) {
    const Value paths = records[code]["paths"];
    if (held.is_table() && paths.is_map()) {
      const Value joined = shallow_copy(paths);
      for (const auto& [version, path] : held["paths"].entries()) joined.put(version, path);
      held.set("paths", joined);
    }
    records.set(code, held);
  };
  held_.join(erase, put);
  records_ = records;
  return true;
}

void PageCache::save_webview_cache_config_to_disk() {
  if (!held_.is_read() && !join_stored_records()) return;
  const std::optional<std::string> text = json::encode(records_);
  if (!text) return sdk_.use<Log>().warn(kTag, "page cache cannot be encoded");
  sdk_.use<File>().replace(kCacheFile, *text);
}

Value PageCache::get_latest_version_with_code(std::string_view code) const {
  return newest_version(records_[code]["paths"]);
}

void PageCache::set_local_path_to_url_code(std::string_view code, std::string_view path) {
  sdk_.use<StorageGuard>().keep(kOwner, full_path(path));
  local_paths_.insert_or_assign(std::string(code), std::string(path));
}

void PageCache::remove_local_path_with_url_code(std::string_view code) {
  if (const auto found = local_paths_.find(code); found != local_paths_.end()) local_paths_.erase(found);
}

// --- Carried packages ---

void PageCache::load_pkg_webview_cache_config() {
  const Value list = sdk_.host().call("lread", concat(kRoot, "/config")).first();
  if (!list.is_text() || list.text().empty()) return;
  for (const std::string& line : split_string(list.text(), "\n")) {
    if (line.empty()) continue;
    const Value text = sdk_.host().call("lread", concat(kRoot, "/", line, "/config")).first();
    const Value config = text.is_text() ? json::decode(text.text()) : Value();
    const Value urls = config["urls"];
    if (!urls.is_table() || urls.empty()) continue;
    if (!LocalResStore::is_valid_value_name(config["res_key"]) ||
        !LocalResStore::is_valid_value_name(config["version"]) || !is_safe_entry_path(config["path"])) {
      sdk_.use<Log>().warn(kTag, "built-in package refused: ", line);
      continue;
    }
    for (const Value& url : urls.items()) {
      if (const auto code = page_code(url)) builtin_.insert_or_assign(*code, config);
    }
  }
}

// The pages of a package are recorded only once its archive has been released and unpacked, so that no
// page is served from a version that is not there.
void PageCache::check_webview_cache(std::function<void()> done) {
  if (builtin_.empty()) return done();
  std::map<std::string, std::shared_ptr<Release>, std::less<>> releases;
  for (const auto& [code, config] : builtin_) {
    if (compare(config["version"], records_[code]["version"]) <= 0) continue;
    auto& release = releases[to_text(config["res_key"])];  // A key may be given as a number.
    if (!release) release = std::make_shared<Release>(Release{config, {}});
    release->codes.push_back(code);
  }
  auto pending = std::make_shared<size_t>(releases.size());
  auto finish = std::make_shared<std::function<void()>>([this, pending, done = std::move(done)] {
    if (*pending > 0 && --*pending > 0) return;
    save_webview_cache_config_to_disk();
    done();
  });
  if (releases.empty()) {
    *pending = 1;
    return (*finish)();
  }
  for (const auto& [key, entry] : releases) {
    const std::shared_ptr<Release> release = entry;
    const Value config = release->config;
    const std::string dir = concat(kRoot, "/", key, "/", config["version"]);
    const std::string archive = concat(dir, ".zip");
    FileSystem& files = sdk_.use<FileSystem>();
    files.release_bundle_res(archive, archive, [this, dir, archive, release, finish](const Value& copied) {
      if (!copied["succ"].truthy()) {
        sdk_.use<Log>().warn(kTag, "release_bundle_res failed: ", archive, " ", copied["msg"]);
        return (*finish)();
      }
      sdk_.use<FileSystem>().unzip(archive, dir, [this, archive, release, finish](const Value& unpacked) {
        if (unpacked["succ"].truthy()) {
          for (const std::string& code : release->codes) record_builtin(code, release->config);
        } else {
          sdk_.use<Log>().warn(kTag, "unzip failed: ", archive, " ", unpacked["msg"]);
        }
        (*finish)();
      });
    });
  }
}

void PageCache::record_builtin(std::string_view code, const Value& config) {
  Value record = records_[code];
  if (!record.is_table()) record = map();
  set_record(code, record);
  record.set("activeStatus", config["activeStatus"].is_nil() ? Value(1) : config["activeStatus"]);
  record.set("key", config["res_key"]);
  record.set("version", config["version"]);
  record.set("path", config["path"]);
  if (!record["paths"].is_map() || record["paths"].empty()) record.set("paths", map());
  record["paths"].put(version_text(config["version"]), concat(kRoot, "/", config["res_key"], "/",
                                                              config["version"], config["path"].text_or("")));
}

// --- Start-up selection ---

void PageCache::select_local_paths() {
  std::vector<Value::Entry> entries;
  for (const Value::Entry& entry : records_.entries()) entries.push_back(entry);
  // Which versions each page drops; the removals wait until every page has its copy.
  std::vector<std::pair<Value, std::vector<Value>>> dropped;
  // The copies that stay: those served, and the newest of a page that is only switched off.
  StorageGuard& guard = sdk_.use<StorageGuard>();
  guard.release_all(kOwner);
  for (const auto& [code, record] : entries) {
    if (!code.is_text() || !record.is_table()) continue;
    const Value paths = record["paths"];
    const Value serving = newest_version_path(paths);
    const bool expired = has_expired(record["expireOn"]);
    const bool served = is_active(record["activeStatus"]) && !expired && serving.is_text();
    if (served) {
      set_local_path_to_url_code(code.text(), serving.text());
    } else {
      remove_local_path_with_url_code(code.text());
    }
    if (!expired && serving.is_text()) guard.keep(kOwner, full_path(serving.text()));
    stat("local_path_set_to_webview", code.text(), served);
    // Versions of another shape than a map of version to path name none for certain: all they list stays.
    if (!paths.is_map()) {
      for (const Value& path : paths.items()) {
        if (path.is_text()) guard.keep(kOwner, full_path(path.text()));
      }
      continue;
    }
    std::vector<Value> versions;
    for (const auto& [version, path] : paths.entries()) {
      if (expired || path != serving) versions.push_back(version);
    }
    if (!versions.empty()) dropped.emplace_back(record, std::move(versions));
  }
  for (const auto& [code, path] : local_paths_) guard.keep(kOwner, full_path(path));
  for (const auto& [record, versions] : dropped) {
    const Value paths = record["paths"];
    for (const Value& version : versions) {
      if (remove_version(paths.get(version).text_or(""))) paths.put(version, Value());
    }
  }
  if (!dropped.empty()) save_webview_cache_config_to_disk();
}

// A stored path relative to the external files directory, in normal form. Earlier builds stored some paths
// absolute, some with the "file://" scheme; one that lies outside the directory is read below it, as a
// lookup reads it when nothing is found where it points.
std::string PageCache::below_ext_dir(std::string_view stored) const {
  if (stored.starts_with(kFileScheme)) stored.remove_prefix(kFileScheme.size());
  const Path& paths = sdk_.use<Path>();
  const std::string normal = paths.normal_form(stored);
  const std::string base = paths.normal_form(ext_dir());
  if (!base.empty() && normal.size() > base.size() && paths.lies_within(normal, base)) {
    return normal.substr(base.ends_with('/') ? base.size() : base.size() + 1);
  }
  return Path::trim_begin_separator(normal);
}

std::string PageCache::full_path(std::string_view stored) const {
  return concat(ext_dir(), "/", below_ext_dir(stored));
}

// Removes the version directory that holds the stored entry path, never anything outside the root, and not
// while the storage guard keeps it or a copy inside it. False when the version stays for that reason.
bool PageCache::remove_version(std::string_view stored) {
  const std::vector<std::string> segments = split_string(below_ext_dir(stored), "/");
  if (segments.size() < 3 || segments[0] != kRoot || !LocalResStore::is_valid_value_name(segments[1]) ||
      !LocalResStore::is_valid_value_name(segments[2])) {
    sdk_.use<Log>().warn(kTag, "not removing ", stored);
    return true;
  }
  const FileResult removed = sdk_.use<StorageGuard>().remove(
      concat(ext_dir(), "/", kRoot, "/", segments[1], "/", segments[2]), kOwner);
  return removed || removed.code != StorageGuard::kKeptCode;
}

// --- Lookups ---

std::optional<std::string> PageCache::existing_file(std::string_view stored) {
  const std::string_view path = stored.starts_with(kFileScheme) ? stored.substr(kFileScheme.size()) : stored;
  File& files = sdk_.use<File>();
  if (files.is_file_exists(path)) return std::string(path);
  const std::string below = concat(ext_dir(), "/", Path::trim_begin_separator(path));
  if (files.is_file_exists(below)) return below;
  return std::nullopt;
}

std::string PageCache::get_url_from_cache(std::string_view url) {
  if (sdk_.os() == Os::kWindows) return std::string(url);
  const std::string code = url_clipping(url);
  const auto entry = local_paths_.find(code);
  if (entry == local_paths_.end()) {
    stat("webview_open_path_url", code, false);
    return std::string(url);
  }
  const std::optional<std::string> file = existing_file(entry->second);
  if (!file) return std::string(url);
  const size_t found = url.find(code);
  const std::string_view rest = found == std::string_view::npos ? "" : url.substr(found + code.size());
  stat("webview_open_path_url", code, true);
  return concat(file->starts_with(kFileScheme) ? "" : kFileScheme, *file, rest);
}

Value PageCache::get_url_infos_from_cache(std::string_view url, std::string_view name_space) {
  const std::string local = get_url_from_cache(url);
  const std::string code = url_clipping(url);
  Value chosen;
  for (const Value& item : sdk_.use<ConfigCenter>().get_config(name_space)["config"].items()) {
    if (!item.is_table() || item.empty() || version_text(item["version"]).empty()) continue;
    bool lists_page = false;
    for (const Value& listed : item["ext"]["_bz_urls"].items()) lists_page |= page_code(listed) == code;
    if (lists_page && (chosen.is_nil() || compare(item["version"], chosen["version"]) > 0)) chosen = item;
  }
  const Value ext = chosen["ext"];
  const bool remote =
      !chosen.is_nil() && (ext["_bz_restrict"].is_true() || !is_active(ext["_bz_activeStatus"]) ||
                           has_expired(ext["_bz_expireOn"]));
  return map({{"url", local}, {"use_remote_res", remote}});
}

}  // namespace vuvodez
