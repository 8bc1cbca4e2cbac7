// The older cached resources of `vuvodez_res`: zip packages by key, released from the app's package or
// downloaded, unpacked below "vuvodez_res/<key>/<version>".
#include "vuvodez/core/host.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/libs/md5.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/log/version_check.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/res/code_package_update.h"
#include "vuvodez/res/model/local_res_store.h"
#include "vuvodez/res/res_download.h"
#include "vuvodez/res/resources.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/storage_guard.h"
#include "vuvodez/runtime/version_compare.h"

namespace vuvodez {

namespace {

namespace CODES = RESOURCE_UPDATE_ERROR_CODES;
constexpr std::string_view kTag = "res_check#vuvodez_res";
constexpr std::string_view kRoot = "vuvodez_res";
constexpr std::string_view kH5Namespace = "h5_resource";
constexpr std::string_view kForeignRecord = "res_key's stored config is no legacy record, it is kept";

std::string dir_of(std::string_view res_key) { return concat(kRoot, "/", res_key); }

// Removes a path below the files directory once the storage guard lets it go.
FileResult remove_stored(Sdk& sdk, std::string_view relative) {
  return sdk.use<StorageGuard>().remove(sdk.use<File>().to_fullpath(relative), kTag);
}

// "", "/", "./" and "." give ""; any other path gets a leading "/".
std::string fix_url_path(const Value& path) {
  const std::string text = path.is_nil() ? "" : to_text(path);
  if (text.empty() || text == "/" || text == "./" || text == ".") return "";
  return text.starts_with('/') ? text : "/" + text;
}

// The version and the path of a record become folders and files below the cache root: the version must be a
// plain name, and the path, when given, may not climb out.
bool stays_in_its_folder(const Value& record) {
  const Value path = record["path"];
  return LocalResStore::is_valid_value_name(record["version"]) &&
         (path.is_nil() || path.is_text() || path.is_number()) &&
         !LocalResStore::has_dotdot_segment(to_text(path.or_else("")));
}

}  // namespace

std::string Resources::cache_root() { return use<FileSystem>().get_ext_file_dir(); }

void Resources::legacy_stat(std::string_view action, const Value& res_key, const Value& result) {
  use<Stat>().stat_action(action, res_key, result);
}

bool Resources::use_local_res(const Value& key, const Value& name_space) {
  const bool known = (key.has_text() && res_from_config_center_[key.text()].is_map() &&
                      !res_from_config_center_[key.text()].empty()) ||
                     (key.has_text() && name_space.is_nil());
  if (!known || !use<FileSystem>().is_support_handling_file_cache() || on_windows()) return false;
  const std::string version = to_text(use<Sysinfo>().os_version().or_else(""));
  return compare_versions(version, on_android() ? "23" : "10.0") >= 0;
}

bool Resources::is_wv_use_local_res() {
  const bool multi_region = use<Config>().get_config(config_key::MULTI_REGIONS_ENABLED).truthy();
  const Value record =
      use<ConfigCenter>().get_config(multi_region ? NAMESPACE::USERCENTER_OVERSEA : NAMESPACE::USERCENTER_CN);
  return record["config"]["wv_use_local_res"].is_true();
}

Value Resources::get_bundle_res_info(const Value& res_key) {
  if (!res_key.has_text()) {
    use<Log>().warn(kTag, "get_bundle_res_info failed, res_key is nil");
    return {};
  }
  const Value known = bundle_res_infos_[res_key.text()];
  if (known.is_map() && !known.empty()) return known;
  // The packaged-file reader: `readfile` reads the app's files directory outside iOS.
  const Value text = host().call("lread", dir_of(res_key.text()) + "/config").first();
  const Value config = text.has_text() && !text.text().empty() ? json::decode(text.text()) : Value();
  if (!config.is_map()) return {};
  if (!stays_in_its_folder(config)) {
    use<Log>().warn(kTag, "get_bundle_res_info refused, version or path leaves its folder:", res_key);
    return {};
  }
  if (config["need_release_from_bundle"].is_nil()) config.set("need_release_from_bundle", true);
  bundle_res_infos_.set(res_key.text(), config);
  return config;
}

Value Resources::get_local_available_res_version(const std::string& res_key) {
  if (res_collection_[res_key].is_map()) return res_collection_[res_key]["version"];
  const Value bundled = get_bundle_res_info(res_key);
  return bundled["need_release_from_bundle"].is_false() ? bundled["version"] : Value();
}

void Resources::release_bundle(const std::string& res_key, Callback cb) {
  const Value config = get_bundle_res_info(res_key);
  legacy_stat("res_release", res_key);
  if (!config.is_map()) {
    use<Log>().error(kTag, "release_bundle failed, no bundle config for:", res_key);
    cb(false);
    legacy_stat("res_release", res_key, false);
    return;
  }
  if (!record_is_replaceable(res_key)) {
    use<Log>().error(kTag, "release_bundle refused, ", kForeignRecord, ": ", res_key);
    cb(false);
    legacy_stat("res_release", res_key, false);
    return;
  }
  if (!res_bundle_release_list_[res_key].add(cb)) return;
  const auto finish = [this, res_key](Args result) {
    Waiters waiters = std::move(res_bundle_release_list_[res_key]);
    res_bundle_release_list_.erase(res_key);
    waiters.answer(result);
  };
  const std::string version = version_text(config["version"].or_else(""));
  const std::string zip = dir_of(res_key) + "/" + version + ".zip";
  FileSystem& files = use<FileSystem>();
  files.release_bundle_res(zip, zip, [this, res_key, config, version, zip, finish](const Value& copied) {
    if (!copied["succ"].truthy()) {
      finish({false});
      return legacy_stat("res_release", res_key, false);
    }
    legacy_stat("res_release_unzip", res_key);
    use<FileSystem>().unzip(zip, dir_of(res_key) + "/" + version,
                            [this, res_key, config, zip, finish](const Value& unzipped) {
                              if (unzipped["succ"].truthy() && write_record(res_key, config)) {
                                res_collection_.set(res_key, config);
                                finish({true, config});
                                save_config();
                                remove_unnamed_versions(res_key);
                                legacy_stat("res_release_unzip", res_key, true);
                                legacy_stat("res_release", res_key, true);
                              } else {
                                finish({false});
                                legacy_stat("res_release_unzip", res_key, false);
                              }
                              remove_stored(sdk(), zip);
                            });
  });
}

void Resources::download_and_unpack(const std::string& res_key, const PendingUpdate& pending,
                                    std::function<void(Args)> notify) {
  const Value remote = pending.remote, config_info = pending.config_info;
  const std::string zip = dir_of(res_key) + "/" + use<Md5>().sumhexa(to_text(remote["url"])) + ".zip";
  legacy_stat("res_update", res_key);
  const Value request = map({{"key", res_key},
                             {"url", remote["url"]},
                             {"checksum", remote["md5"]},
                             {"force_update", pending.force_update},
                             {"dest", cache_root() + "/" + zip}});
  if (!request["url"].has_text()) {
    notify({false, CODES::RES_RES_CONFIG_INVALID, "update config invalid", config_info});
    return legacy_stat("res_update", res_key, false);
  }
  if (!record_is_replaceable(res_key)) {
    notify({false, CODES::RES_KEY_INVALID, kForeignRecord, config_info});
    return legacy_stat("res_update", res_key, false);
  }
  const std::pair<std::string, std::string> unpacking{res_key, version_text(remote["version"])};
  unpacking_.insert(unpacking);
  use<ResDownload>().download(
      request, [this, res_key, remote, config_info, zip, notify, unpacking](bool ok, Args rest) {
        if (!ok) {
          unpacked(unpacking);
          notify({false, rest[0], rest[1], config_info});
          return legacy_stat("res_update", res_key, false);
        }
        legacy_stat("res_update_unzip", res_key);
        const std::string version = version_text(remote["version"]);
        use<FileSystem>().unzip(
            zip, dir_of(res_key) + "/" + version,
            [this, res_key, config_info, zip, version, notify, unpacking](const Value& unzipped) {
              unpacked(unpacking);
              if (!unzipped["succ"].truthy()) {
                legacy_stat("res_update_unzip", res_key, false);
                notify({false, CODES::RES_UNZIP_FAILED, unzipped["msg"], config_info});
              } else if (!write_record(res_key, config_info)) {
                legacy_stat("res_update_unzip", res_key, false);
                notify({false, CODES::RES_KEY_INVALID, kForeignRecord, config_info});
              } else {
                const Value previous = res_collection_[res_key];
                res_collection_.set(res_key, config_info);
                save_config();
                // Two updates of one version: the second must not remove what it has just unpacked.
                const Value old_version = previous["version"];
                if (!old_version.is_nil() && version_text(old_version) != version)
                  _remove_previous_version_resource(res_key, old_version);
                remove_unnamed_versions(res_key);
                legacy_stat("res_update_unzip", res_key, true);
                notify({true, config_info});
              }
              remove_stored(sdk(), zip);
            });
      });
}

void Resources::update(const std::string& res_key, Callback cb) {
  auto answered = std::make_shared<bool>(false);
  const std::shared_ptr<Waiters> observer = res_update_list_[res_key].update_observer;
  const auto notify = [this, res_key, cb, answered, observer](Args result) {
    Waiters waiting = std::move(*observer);
    *observer = Waiters();
    waiting.answer({result[0], result[1]});
    const auto pending = res_update_list_.find(res_key);
    if (pending != res_update_list_.end() && pending->second.update_observer == observer)
      res_update_list_.erase(pending);
    if (std::exchange(*answered, true)) return;
    cb.apply(result);
  };
  const PendingUpdate started = res_update_list_[res_key];
  if (!started.zip_release) return download_and_unpack(res_key, started, notify);
  release_bundle(res_key, [this, res_key, started, notify](bool available, const Value& config) {
    // A changed entry may have replaced this update meanwhile; it runs its own download.
    const auto found = res_update_list_.find(res_key);
    const bool replaced =
        found != res_update_list_.end() && found->second.update_observer != started.update_observer;
    if (found != res_update_list_.end() && !replaced) found->second.zip_release = false;
    // A successful release answers and ends the pending entry; the download goes on without it.
    if (available) notify({true, config});
    if (replaced) return;
    if (!available || compare_versions(version_text(started.remote["version"].or_else("")),
                                       version_text(config["version"].or_else(""))) > 0) {
      download_and_unpack(res_key, started, notify);
    }
  });
}

void Resources::res_config_update(const Value& key, const Value& name_space, const Value& remote,
                                  Callback cb) {
  if (!use_local_res(key, name_space)) return cb(false, CODES::RES_CACHE_NOT_SUPPORT, "not support"), void();
  if (name_space == kH5Namespace && !is_wv_use_local_res())
    return cb(false, CODES::RES_RES_UPDATE_SWITCH_OFF, "switch off"), void();
  // Key, version and path become paths that are written, unpacked into and removed.
  if (!LocalResStore::is_valid_value_name(remote["key"]) || !stays_in_its_folder(remote)) {
    return cb(false, CODES::RES_RES_CONFIG_INVALID, "update config invalid"), void();
  }
  const std::string res_key = to_text(remote["key"]);
  if (names_namespace(res_key)) {
    return cb(false, CODES::RES_KEY_INVALID, "res_key names a folder of namespace resources"), void();
  }
  if (!record_is_replaceable(res_key)) return cb(false, CODES::RES_KEY_INVALID, kForeignRecord), void();
  const auto pending = res_update_list_.find(res_key);
  if (pending != res_update_list_.end() && deep_equal(pending->second.remote, remote)) {
    pending->second.update_observer->add(cb);
    return;
  }
  const Value config_info =
      map({{"key", remote["key"]}, {"version", remote["version"]}, {"path", remote["path"]}});
  const Value local = get_local_available_res_version(res_key);
  if (!local.is_nil() && compare_versions(version_text(local), version_text(remote["version"])) >= 0) {
    config_info.set("res_updated", res_state_changed_list_[res_key].is_true());
    return cb(true, config_info), void();
  }
  PendingUpdate next{
      .remote = remote, .config_info = config_info, .force_update = remote["restrict"].is_true()};
  const Value bundled = get_bundle_res_info(res_key);
  if (!res_collection_[res_key].is_map() && !next.force_update && bundled.is_map() && !bundled.empty()) {
    next.zip_release = bundled["need_release_from_bundle"].truthy();
  }
  res_update_list_[res_key] = std::move(next);
  update(res_key, [this, res_key, cb](bool ok, Args rest) {
    if (!ok) {
      Values failure{false};
      failure.append(rest);
      return cb.apply(failure), void();
    }
    if (!rest[0].is_map()) return cb(true, rest[0]), void();
    const Value record = deep_copy(rest[0]);  // The cached record is answered, not changed.
    record.set("res_updated", true);
    res_state_changed_list_.set(res_key, true);
    cb(true, record);
  });
}

void Resources::res_update(const Value& name_space, const Value& res_key, Callback cb) {
  const bool multi_region = use<Config>().get_config(config_key::MULTI_REGIONS_ENABLED).truthy();
  const std::vector<std::string> names{
      to_text(name_space.or_else("")),
      std::string(multi_region ? NAMESPACE::USERCENTER_OVERSEA : NAMESPACE::USERCENTER_CN),
      std::string(NAMESPACE::VUVODEZ_BIZ)};
  use<ConfigCenter>().get_configs_in_whitelist(names, [this, name_space, res_key, cb](bool ok, Args rest) {
    if (!ok) return cb(false, CODES::RES_RES_UPDATE_FAILED, "update failed"), void();
    if (!rest[0].is_table() || rest[0].empty())
      return cb(false, CODES::RES_RES_UPDATE_FAILED, "update config empty"), void();
    for (const Value& record : rest[0].items()) {
      if (!record.is_map() || record.empty() || record["namespace"] != name_space) continue;
      bool carries_key = false;
      for (const auto& [key, entry] : record["config"].entries()) {
        res_from_config_center_.put(key, entry);
        carries_key = carries_key || entry["key"] == res_key;
        res_config_update(key, name_space, entry, [res_key, cb](bool succ, Args answer) {
          if (succ && answer[0]["key"] != res_key) return;
          Values values{succ};
          values.append(answer);
          cb.apply(values);
        });
      }
      if (!carries_key) cb(false, CODES::RES_RES_UPDATE_FAILED, "update config not match");
      return;
    }
    cb(false, CODES::RES_RES_UPDATE_FAILED, "update config not match");
  });
}

void Resources::check_local_cache(const std::string& res_key, Callback answer) {
  if (!res_collection_[res_key].is_map()) return release_bundle(res_key, answer);
  const std::string path = dir_of(res_key) + "/config";
  const std::optional<std::string> text = use<FileSystem>().readfile(path);
  const Value record = !text || text->empty() ? map() : json::decode(*text);
  if (!record.is_map()) use<Log>().warn(kTag, "record file is corrupt: ", path);
  answer(record.is_map(), record);
}

void Resources::get_res(const Value& name_space, const Value& res_key, Callback cb) {
  // The key names the resource's folder below the cache root.
  if (!res_key.has_text() || !LocalResStore::is_valid_res_name(res_key.text()) ||
      !use_local_res(res_key, name_space) || (name_space == kH5Namespace && !is_wv_use_local_res()) ||
      names_namespace(res_key.text())) {
    cb(false);
    return;
  }
  const std::string key = res_key.text();
  legacy_stat("res_get", key);
  const auto answer = [this, key, cb](bool available, const Value& found) {
    if (available && found.is_map() && !found["version"].is_nil() && !found["path"].is_nil()) {
      const Value record = deep_copy(found);  // The cached and packaged records keep their own fields.
      std::string path = to_text(record["path"]);
      if (path.starts_with("./")) {
        path.erase(0, 1);
        record.set("path", path);
      }
      const std::string joined = path.starts_with('/') ? path : "/" + path;
      record.set("local_url",
                 cache_root() + "/" + dir_of(key) + "/" + version_text(record["version"]) + joined);
      legacy_stat("res_get", key, true);
      return cb(true, record), void();
    }
    legacy_stat("res_get", key, false);
    cb(false, found);
  };
  const auto pending = res_update_list_.find(key);
  if (pending != res_update_list_.end() && (pending->second.force_update || pending->second.zip_release)) {
    answer(false, pending->second.config_info);
    return legacy_stat("res_get_wait", key);
  }
  check_local_cache(key, answer);
}

void Resources::remove_unnamed_versions(const std::string& res_key) {
  // The running SDK uses the folders of its own code package; a namespace of the same name keeps its
  // resources where versions would lie.
  if (res_key == CodePackageUpdate::RES_KEY || names_namespace(res_key)) return;
  use<File>().list_directory(dir_of(res_key), false, false, [this, res_key](const Value& entries) {
    // What the records name, and a folder with a namespace resource's records, stay while the sweep runs.
    StorageGuard& guard = use<StorageGuard>();
    const std::string owner = concat(kTag, " sweep of ", res_key);
    const std::vector<std::string> names = LocalResStore::folder_names(entries);
    for (const std::string& name : names) {
      if (names_version(res_key, name) || holds_namespace_records(res_key, name))
        guard.keep(owner, use<File>().to_fullpath(dir_of(res_key) + "/" + name));
    }
    for (const std::string& name : names) _remove_previous_version_resource(res_key, Value(name));
    guard.release_all(owner);
  });
}

// The legacy record and a namespace's list of keys are the same file, and the namespace's resources lie
// where the versions of the legacy key would: the two cannot share a name.
bool Resources::names_namespace(const std::string& res_key) {
  LocalResStore& store = use<LocalResStore>();
  store.static_get_all_local_namespace_res();
  return store.names_namespace(res_key);
}

// The list of namespaces may have been torn and left the namespace out: its list of keys, or a record that
// cannot be read whole, still stands where the legacy record lies.
bool Resources::record_is_replaceable(const std::string& res_key) {
  const std::string path = dir_of(res_key) + "/config";
  const std::optional<std::string> text = use<FileSystem>().readfile(path);
  if (text) return json::decode(*text).is_map();
  return !use<File>().exists(path);
}

bool Resources::write_record(const std::string& res_key, const Value& record) {
  if (!record_is_replaceable(res_key)) {
    use<Log>().error(kTag, kForeignRecord, ": ", res_key);
    return false;
  }
  use<File>().replace(dir_of(res_key) + "/config", json::encode(record).value_or("{}"));
  return true;
}

bool Resources::holds_legacy_record(const Value& name_space) {
  const std::string name = to_text(name_space);
  if (names_namespace(name)) return false;
  return res_collection_[name].is_map() || use<LocalResStore>().holds_legacy_record(name);
}

// Whatever a namespace's list says, a folder with the records of a namespace resource is one.
bool Resources::holds_namespace_records(const std::string& res_key, std::string_view folder) {
  for (const auto& [record, _] : {LocalResStore::static_get_using_res_config_path(res_key, folder),
                                  LocalResStore::static_get_downloading_config_path(res_key, folder)}) {
    if (use<File>().exists(record)) return true;
  }
  return false;
}

void Resources::unpacked(const std::pair<std::string, std::string>& download) {
  if (const auto found = unpacking_.find(download); found != unpacking_.end()) unpacking_.erase(found);
}

// The record in use, a download yet to be unpacked and a release that runs name their folders.
bool Resources::names_version(const std::string& res_key, std::string_view version) {
  const auto names = [version](const Value& named) {
    return !named.is_nil() && version_text(named) == version;
  };
  if (names(res_collection_[res_key]["version"])) return true;
  if (unpacking_.contains({res_key, std::string(version)})) return true;
  return res_bundle_release_list_.contains(res_key) && names(bundle_res_infos_[res_key]["version"]);
}

Value Resources::get_all_cached_resources() { return res_collection_; }

Value Resources::get_res_location(const Value& res_key) {
  const Value record = res_key.has_text() ? res_collection_[res_key.text()] : Value();
  if (!record.is_map()) return {};
  const std::string relative =
      dir_of(res_key.text()) + "/" + version_text(record["version"]) + fix_url_path(record["path"]);
  return on_ios() ? relative : cache_root() + "/" + relative;  // The iOS container may move between runs.
}

Value Resources::get_all_res_locations() {
  const Value locations = map();
  for (const auto& [key, record] : res_collection_.entries()) {
    locations.put(key, cache_root() + "/" + dir_of(to_text(key)) + "/" + version_text(record["version"]) +
                           fix_url_path(record["path"]));
  }
  return locations;
}

void Resources::_check_cache_res_state() {
  std::vector<std::string> outdated;
  for (const auto& [key, record] : res_collection_.entries()) {
    const Value bundled = get_bundle_res_info(key);
    if (!bundled["version"].is_nil() &&
        compare_versions(version_text(record["version"]), version_text(bundled["version"])) < 0) {
      outdated.push_back(to_text(key));
    }
  }
  for (const std::string& key : outdated) {
    remove_resouce(key);
    res_state_changed_list_.set(key, true);
  }
}

void Resources::remove_resouce(const Value& res_key) {
  if (!LocalResStore::is_valid_value_name(res_key)) {
    use<Log>().warn(kTag, "remove_resouce failed res_key is invalid:", res_key);
    return;
  }
  const std::string key = to_text(res_key);
  if (names_namespace(key)) {
    use<Log>().warn(kTag, "remove_resouce refused, res_key names a folder of namespace resources:", key);
    return;
  }
  if (!record_is_replaceable(key)) {
    use<Log>().warn(kTag, "remove_resouce refused, ", kForeignRecord, ": ", key);
    return;
  }
  // The running SDK uses the directories of its own code package.
  if (key == CodePackageUpdate::RES_KEY) {
    remove_stored(sdk(), dir_of(key) + "/config");
  } else if (const FileResult removed = remove_stored(sdk(), dir_of(key));
             removed.code == StorageGuard::kKeptCode) {
    // A torn list of namespaces may leave out one of the key's name, whose resources lie in the key's folder:
    // the guard keeps the folder while the list cannot be read whole.
    use<Log>().warn(kTag, "remove_resouce keeps the folder: ", key);
    return;
  }
  res_collection_.erase(key);
}

Value Resources::_remove_previous_version_resource(const Value& res_key, const Value& version) {
  if (!LocalResStore::is_valid_value_name(res_key) || !LocalResStore::is_valid_value_name(version)) {
    use<Log>().warn(kTag, "_remove_previous_version_resource invalid res_key or res_version:", res_key, " ",
                    version);
    return {};
  }
  if (to_text(res_key) == CodePackageUpdate::RES_KEY ||
      holds_namespace_records(to_text(res_key), version_text(version))) {
    return false;
  }
  return remove_stored(sdk(), dir_of(to_text(res_key)) + "/" + version_text(version)).code !=
         StorageGuard::kKeptCode;
}

void Resources::save_config() {
  std::string keys;
  for (const auto& [key, _] : res_collection_.entries()) keys += to_text(key) + "\n";
  use<File>().replace(std::string(kRoot) + "/config", keys);
}

}  // namespace vuvodez
