#include "vuvodez/res/offline_pages.h"

#include <vector>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/log/version_check.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/res/archive_entry.h"
#include "vuvodez/res/local_copy_support.h"
#include "vuvodez/res/model/local_res_store.h"
#include "vuvodez/res/model/res_keys.h"
#include "vuvodez/res/namespace_res_facade.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/storage_guard.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {

namespace {

using namespace RESOURCE_UPDATE_ERROR_CODES;  // NOLINT

constexpr std::string_view kTag = "vuvodez_brisla";
constexpr std::string_view kNamespace = NAMESPACE::MARKET_H5_RESOURCE;
constexpr std::string_view kPageHandler = "bzH5Handler";
constexpr int64_t kSpaceMargin = 500LL * 1024 * 1024;
constexpr std::string_view kRequest = "webview_preload_request";
constexpr std::string_view kDownload = "webview_preload_download";

bool is_active(const Value& status) { return status == 1 || status == "1"; }

int compare(const Value& a, const Value& b) { return PageCache::compare_versions_of(a, b); }

// "index.html", "./index.html" and "/index.html" all name "/index.html".
std::string entry_path(const Value& path) {
  const std::string text = path.text_or("");
  std::string_view entry = text;
  if (entry.starts_with("./")) entry.remove_prefix(1);
  return entry.starts_with('/') ? std::string(entry) : concat("/", entry);
}

}  // namespace

// One package item on its way through the tests, the download and the unpacking.
struct OfflinePages::Item {
  Value key;
  Value item;
  Value record;  // The package record, written for each page.
  std::vector<std::string> codes;
  Value local_version;
  Value switched_off;
};

OfflinePages::OfflinePages(Sdk& sdk) : Module(sdk), pages_(sdk) {}
OfflinePages::~OfflinePages() = default;

void OfflinePages::stat(std::string_view action, const Value& type, const Value& result) {
  use<Stat>().stat_action(action, type, result);
}

// --- Start-up ---

void OfflinePages::init(Callback cb) {
  if (!on_android() && !on_ios()) {
    use<Topics>().publish(topic::brisla::INITED);
    if (cb) cb(true);
    return;
  }
  pages_.load_webview_cache_config();
  pages_.load_pkg_webview_cache_config();
  pages_.check_webview_cache([this, cb] { start_after_release(cb); });
}

void OfflinePages::start_after_release(Callback cb) {
  pages_.select_local_paths();
  ConfigCenter& center = use<ConfigCenter>();
  update_data_with_config(center.get_config(kNamespace));
  if (!on_record_) on_record_ = [this](const Value& record) { update_data_with_config(record); };
  center.subscribe(kNamespace, on_record_);
  use<Topics>().publish(topic::brisla::INITED);
  if (cb) cb(true);
}

// --- A record of the namespace ---

void OfflinePages::update_data_with_config(const Value& record) {
  const Value config = record["config"];
  if (!config.is_table()) return;
  std::vector<Value::Entry> entries;
  for (const Value::Entry& entry : config.entries()) entries.push_back(entry);

  const Value memory = map();
  const Value switched_off = map();
  const Value report = map();
  std::vector<Value::Entry> pending;
  for (const auto& [key, item] : entries) {
    if (key == RES_CONFIG_KEY::KEY_INIT_CONFIG || !item.is_table() || item.empty()) continue;
    memory.put(key, item);
    item_memory_.put(key, item);
    const Value ext = item["ext"];
    if (is_active(ext["_bz_activeStatus"]) && !pages_.has_expired(ext["_bz_expireOn"])) {
      pending.push_back({key, item});
    } else {
      switch_off(item, switched_off);
    }
    if (!item["version"].is_nil()) report.put(key, map({{"version", item["version"]}}));
  }
  pages_.save_webview_cache_config_to_disk();
  for (const auto& [key, item] : pending) check_config_to_update_resource(key, item, switched_off);
  if (!report.empty()) use<ConfigCenter>().set_ex_info(record["namespace"].text_or(kNamespace), report);
  item_memory_ = memory;
}

// A switched-off or expired item takes its pages back to the network, unless they hold a newer copy.
void OfflinePages::switch_off(const Value& item, const Value& switched_off) {
  const Value version = item["version"];
  for (const Value& url : item["ext"]["_bz_urls"].items()) {
    const auto code = PageCache::page_code(url);
    if (!code || compare(version, pages_.get_latest_version_with_code(*code)) < 0) continue;
    pages_.remove_local_path_with_url_code(*code);
    if (!switched_off[*code].is_nil() && compare(version, switched_off[*code]) <= 0) continue;
    switched_off.set(*code, version);
    const Value old = pages_.record(*code);
    if (!old.is_table()) continue;
    const Value replaced = map({{"key", item["key"]},
                                {"version", version},
                                {"path", item["ext"]["_bz_path"]},
                                {"urls", item["ext"]["_bz_urls"]},
                                {"expireOn", PageCache::expire_on(item["ext"]["_bz_expireOn"])},
                                {"restrict", item["ext"]["_bz_restrict"]},
                                {"activeStatus", item["ext"]["_bz_activeStatus"]},
                                {"paths", old["paths"]}});
    pages_.set_record(*code, replaced);
  }
}

// --- Testing a pending item ---

bool OfflinePages::is_support_use_local_res(const Value& item_key) {
  const Value item = item_memory_.get(item_key);
  return item.is_table() && !item.empty() && supports_local_copies(sdk());
}

std::optional<std::pair<int, std::string_view>> OfflinePages::failed_test(const Value& item_key,
                                                                          const Value& item) {
  using Failure = std::pair<int, std::string_view>;
  if (!is_support_use_local_res(item_key)) return Failure{RES_CACHE_NOT_SUPPORT, ""};
  if (!item.is_table() || item.empty()) return Failure{RES_RESPONSE_INVALID, ""};
  if (!item["handler"].has_text()) return Failure{RES_TYPE_UNKOWN, "_no_type"};
  const Value urls = item["ext"]["_bz_urls"];
  if (item["handler"] == kPageHandler && (!item["key"].has_text() || !urls.is_table() || urls.empty())) {
    return Failure{RES_CACHE_NOT_SUPPORT, "_no_key_code"};
  }
  if (pages_.has_expired(item["ext"]["_bz_expireOn"])) return Failure{RES_RES_EXPIRED, "_expired"};
  const int64_t free = use<Sysinfo>().get_storage_info()["internal_available_storage_size"].integer_or(0);
  const Value size = item["origin"]["size"];
  // Summed as numbers: a size near or beyond the 64-bit range still needs more than any free space.
  if (free > 0 && size.is_number() &&
      static_cast<double>(free) <= size.number_or(0) + static_cast<double>(kSpaceMargin)) {
    return Failure{RES_DEVICE_NOT_HAS_ENOUGH_SPACE, "_no_device_memory_left"};
  }
  // Key, version and entry path become paths that are unpacked into, served and removed.
  if (!LocalResStore::is_valid_value_name(item["key"]) ||
      !LocalResStore::is_valid_value_name(item["version"]) ||
      !PageCache::is_safe_entry_path(item["ext"]["_bz_path"])) {
    return Failure{RES_RES_CONFIG_INVALID, "_config_invalid"};
  }
  return std::nullopt;
}

void OfflinePages::check_config_to_update_resource(const Value& item_key, const Value& item,
                                                   const Value& switched_off) {
  if (const auto failure = failed_test(item_key, item)) {
    use<Log>().debug(kTag, "item ", item_key, " not updated: ", failure->first);
    if (failure->first == RES_RES_CONFIG_INVALID) {
      use<Log>().warn(kTag, "update config invalid: ", item_key);
    } else if (!failure->second.empty()) {
      stat(concat(kRequest, failure->second), item_key);
    }
    return;
  }
  auto pending = std::make_shared<Item>();
  pending->key = item_key;
  pending->item = item;
  pending->switched_off = switched_off;
  const Value ext = item["ext"];
  pending->record = map({{"key", item["key"]},
                         {"version", item["version"]},
                         {"path", ext["_bz_path"]},
                         {"urls", ext["_bz_urls"]},
                         {"expireOn", PageCache::expire_on(ext["_bz_expireOn"])},
                         {"restrict", ext["_bz_restrict"]},
                         {"activeStatus", ext["_bz_activeStatus"]}});
  for (const Value& url : ext["_bz_urls"].items()) {
    if (const auto code = PageCache::page_code(url)) pending->codes.push_back(*code);
  }
  pending->local_version = local_version(ext["_bz_urls"], switched_off);
  if (!pending->local_version.is_nil() && compare(pending->local_version, item["version"]) >= 0) return;
  update_resource_with_config(pending);
}

// The oldest of the pages' versions, each the newer of its local and its switched-off one.
Value OfflinePages::local_version(const Value& urls, const Value& switched_off) {
  Value oldest;
  for (const Value& url : urls.items()) {
    const auto code = PageCache::page_code(url);
    if (!code) continue;
    Value version = pages_.get_latest_version_with_code(*code);
    const Value off = switched_off[*code];
    if (!off.is_nil() && (version.is_nil() || compare(off, version) > 0)) version = off;
    if (version.is_nil()) continue;
    if (oldest.is_nil() || compare(version, oldest) < 0) oldest = version;
  }
  return oldest;
}

// --- Updating a package ---

void OfflinePages::update_resource_with_config(const std::shared_ptr<Item>& item) {
  const Value key = item->item["key"];
  const Value version = item->item["version"];
  const Value restrict = item->record["restrict"];
  if (restrict.truthy()) {
    for (const std::string& code : item->codes) {
      if (compare(pages_.get_latest_version_with_code(code), version) < 0) {
        pages_.remove_local_path_with_url_code(code);
      }
    }
  }
  stat(concat(kDownload, "_start"), key);
  const Value res_info =
      map({{"res_key", key},
           {"engine_handler", map({{"on_res_apply", Callback([this, item](const Value&, const Value& location,
                                                                          const Value& state, Callback done) {
                                      apply(item, location, state, done);
                                    })}})},
           {"version", item->local_version}});
  const Value opts = map({{"foreground_notification_enabled", false}, {"using_cc_cache_data", true}});
  const Value listeners =
      map({{"on_confirm_res_update", Callback([](const Value&, const Value& state, Callback confirm) {
              confirm(state[INFO_TYPE_KEY::TYPE_RES_UPDATE_STATE][UPDATE_INFO_KEY::HAS_NEW_UPDATE].is_true());
            })},
           {"on_res_update_complete", Callback([this, item, key](Args result) {
              const bool ok = result[0].truthy();
              stat(kRequest, item->key, ok);
              if (ok) {
                stat(concat(kDownload, "_unzip"), key, true);
              } else {
                use<Log>().debug(kTag, "update of ", key, " failed: ", result[1], " ", result[2]);
                stat(kDownload, key, false);
              }
            })}});
  use<BaseVuvodezRes>().check_and_update(kNamespace, res_info, opts, listeners);
}

void OfflinePages::apply(const std::shared_ptr<Item>& item, const Value& res_location, const Value& res_state,
                         const Callback& apply_cb) {
  const Value key = item->item["key"];
  const std::optional<ArchiveEntry> entry_file = first_archive(sdk(), res_state, res_location);
  if (!entry_file) {
    apply_cb(false, RES_GET_FILE_NAME_FAILED, "archive name not found");
    return;
  }
  const std::string archive =
      concat(Path::trim_end_separator(res_location.text_or("")), "/", entry_file->name);
  const std::string base = Path::trim_end_separator(use<FileSystem>().get_ext_file_dir());
  const std::string dir = concat(base, "/", PageCache::kRoot, "/", key, "/", item->item["version"]);
  stat(concat(kDownload, "_unzip"), key);
  use<FileSystem>().unzip_full_path(
      archive, dir, [this, item, key, archive, base, dir, apply_cb](const Value& done) {
        use<StorageGuard>().remove(archive, "offline pages");
        if (!done["succ"].truthy()) {
          stat(concat(kDownload, "_unzip"), key, false);
          apply_cb(false, RES_UNZIP_FAILED, done["msg"]);
          return;
        }
        const std::string entry = concat(dir, entry_path(item->record["path"]));
        record_pages(item, Path::trim_begin_separator(std::string_view(entry).substr(base.size())));
        pages_.save_webview_cache_config_to_disk();
        apply_cb(true);
      });
}

// Each page gets a copy of the package record with paths of its own, unless it has a newer copy.
void OfflinePages::record_pages(const std::shared_ptr<Item>& item, const std::string& entry_path) {
  const Value version = item->item["version"];
  for (const std::string& code : item->codes) {
    if (compare(version, pages_.get_latest_version_with_code(code)) <= 0) continue;
    const Value off = item->switched_off[code];
    if (!off.is_nil() && compare(version, off) <= 0) continue;
    const Value record = deep_copy(item->record);
    const Value old_paths = pages_.record(code)["paths"];
    const Value paths = map();
    for (const auto& [known, path] : old_paths.entries()) paths.put(known, path);
    paths.put(PageCache::version_text(version), entry_path);
    record.set("paths", paths);
    pages_.set_record(code, record);
    pages_.set_local_path_to_url_code(code, entry_path);
  }
}

// --- Lookups ---

std::string OfflinePages::get_url_from_cache(std::string_view url) { return pages_.get_url_from_cache(url); }

Value OfflinePages::get_url_infos_from_cache(std::string_view url,
                                             const std::optional<std::string>& name_space) {
  return pages_.get_url_infos_from_cache(url, name_space.value_or(std::string(kNamespace)));
}

Value OfflinePages::get_config_center_data_with_namespace(std::string_view name_space) {
  return use<ConfigCenter>().get_config(name_space);
}

void OfflinePages::get_configs_in_whitelist(const std::vector<std::string>& namespaces, Callback cb) {
  use<ConfigCenter>().get_configs_in_whitelist(namespaces, std::move(cb));
}

void OfflinePages::describe(Exports& exports) {
  exports.function("init", [this](Callback cb) { init(std::move(cb)); });
  // An absent URL has no page code, so it is answered with itself.
  exports.function("get_url_from_cache", [this](const std::optional<std::string>& url) {
    return url ? Value(get_url_from_cache(*url)) : Value();
  });
  exports.function("get_url_infos_from_cache", &OfflinePages::get_url_infos_from_cache);
  exports.function("get_config_center_data_with_namespace",
                   &OfflinePages::get_config_center_data_with_namespace);
  exports.function("get_configs_in_whitelist", &OfflinePages::get_configs_in_whitelist);
}

}  // namespace vuvodez
