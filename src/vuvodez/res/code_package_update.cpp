#include "vuvodez/res/code_package_update.h"

#include <memory>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/log/version_check.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/res/archive_entry.h"
#include "vuvodez/res/local_copy_support.h"
#include "vuvodez/res/model/local_res_store.h"
#include "vuvodez/res/model/res_keys.h"
#include "vuvodez/res/namespace_res_facade.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/storage_guard.h"
#include "vuvodez/runtime/versions.h"

namespace vuvodez {

namespace {

using namespace RESOURCE_UPDATE_ERROR_CODES;  // NOLINT

constexpr std::string_view kTag = "res_check#vuvodez_vesk_update";
constexpr std::string_view kBaseFolder = "vuvodez_res/vuvodez_vesk/";
constexpr std::string_view kSwitch = "mivo_vesk_update_enable";
// The owner of the current package's folder, and the asker of this module's removals, at the storage guard.
constexpr std::string_view kOwner = "code package";

// A version that the configuration or a stored record gives is read as its text, a number included.
int compare(const Value& a, const Value& b) {
  return compare_versions(read_key(a).value_or(""), read_key(b).value_or(""));
}

}  // namespace

// The running code is always the packaged code. Only the phones package a version file; elsewhere there is
// no packaged version.
Value CodePackageUpdate::packaged_version() const {
  return on_android() || on_ios() ? Value(std::string(CODE_VERSION)) : Value("");
}

void CodePackageUpdate::stat(std::string_view action, const Value& result) {
  use<Stat>().stat_action(action, RES_KEY, result);
}

bool CodePackageUpdate::is_switched_on() {
  const Value config = use<ConfigCenter>().get_config(NAMESPACE::VUVODEZ_BIZ)["config"];
  return config.is_table() && config[kSwitch].is_true();
}

void CodePackageUpdate::init(Callback cb) {
  if (initialised_) {
    if (cb) cb(true);
    return;
  }
  const Value version = read_key(use<CustomResFacade>().get_res_state(
      RES_KEY)[INFO_TYPE_KEY::TYPE_USING_RES_INFO][USING_RES_STATE_INFO_KEY::VERSION_NAME]);
  if (version.has_text()) set_current(RES_KEY, version);
  check_cache_res_state();
  ConfigCenter& center = use<ConfigCenter>();
  handle_namespace(center.get_config(NAMESPACE::BZ_CUSTOM_RES), {});
  if (!on_record_) on_record_ = [this](const Value& record) { handle_namespace(record, {}); };
  center.subscribe(NAMESPACE::BZ_CUSTOM_RES, on_record_);
  initialised_ = true;
  if (cb) cb(true);
}

// A packaged code newer than the downloaded copy wins; the unzipped files stay where they are.
void CodePackageUpdate::check_cache_res_state() {
  if (current_.is_nil() || compare(current_["version"], packaged_version()) >= 0) return;
  const auto [config, directory] =
      LocalResStore::static_get_using_res_config_path(NAMESPACE::BZ_CUSTOM_RES, RES_KEY);
  use<StorageGuard>().remove(use<File>().to_fullpath(config), kOwner);
  set_current({}, {});
}

// The folder that the host loads the current package from is kept, and no other.
void CodePackageUpdate::set_current(const Value& key, const Value& version) {
  StorageGuard& guard = use<StorageGuard>();
  guard.release_all(kOwner);
  current_ = version.is_nil() ? Value() : map({{"key", key}, {"version", version}});
  if (!version.has_text()) return;
  guard.keep(kOwner, concat(Path::trim_end_separator(use<FileSystem>().get_ext_file_dir()), "/", kBaseFolder,
                            version));
}

void CodePackageUpdate::handle_namespace(const Value& record, const Answer& answer) {
  const Value config = record["config"];
  if (config.is_table() && config.has(RES_KEY)) return decide(config[RES_KEY], answer);
  if (answer) answer(Values{false, RES_RES_CONFIG_INVALID, "vuvodez vesk res_key not exist"});
}

void CodePackageUpdate::decide(const Value& entry, const Answer& answer) {
  const auto reply = [&answer](Values values) {
    if (answer) answer(values);
  };
  if (!supports_local_copies(sdk())) return reply({false, RES_CACHE_NOT_SUPPORT, "not support"});
  if (!entry.is_table() || entry.empty())
    return reply({false, RES_RES_CONFIG_INVALID, "vuvodez_vesk config is nil"});
  if (!is_switched_on()) return reply({false, RES_RES_UPDATE_SWITCH_OFF, "switch off"});
  const std::string key = entry["key"].text_or("");
  if (in_flight_.contains(key)) {
    use<Log>().warn(kTag, "an update of ", key, " is running");
    return;
  }
  const Value version = read_key(entry["version"]);
  const Value package = map({{"key", entry["key"]}, {"version", version}});
  Value local = current_["version"];
  if (compare(packaged_version(), local) > 0) local = packaged_version();
  if (compare(local, version) < 0) {
    // The version names the directory that the host loads code from.
    if (!LocalResStore::is_valid_value_name(version)) {
      return reply({false, RES_RES_CONFIG_INVALID, "update config invalid"});
    }
    in_flight_.insert(key);
    return update(entry, package);
  }
  package.set(RES_CONFIG_KEY::KEY_RESOURCE_UPDATED, changed_.contains(key));
  reply({true, package});
}

void CodePackageUpdate::update(const Value& entry, const Value& package) {
  stat("res_update");
  const std::string key = entry["key"].text_or("");
  const auto end = [this, key, package](Args outcome) {
    in_flight_.erase(key);
    // Taken before anyone is answered, so a check made from inside an answer waits for the next update.
    const std::vector<Pending> pending = std::exchange(pending_, {});
    const auto answer = [&pending](Values values) {
      for (size_t i = 0; i < pending.size(); ++i) {
        // Only the latest check hears again after its fetch answered.
        if (std::exchange(*pending[i].answered, true) && i + 1 < pending.size()) continue;
        pending[i].cb.apply(values);
      }
    };
    if (outcome[0].truthy() && outcome[1].is_true()) changed_.insert(key);
    if (outcome[0].truthy()) {
      package.set(RES_CONFIG_KEY::KEY_RESOURCE_UPDATED, changed_.contains(key));
      return answer({true, package});
    }
    stat("res_update", false);
    if (pending.empty()) return;
    use<ConfigCenter>().delete_config(std::string(NAMESPACE::BZ_CUSTOM_RES));
    answer({false, outcome[1], outcome[2], package});
  };
  const Value res_info =
      map({{"res_key", RES_KEY},
           {"engine_handler",
            map({{"on_res_apply", Callback([this, entry, package](const Value&, const Value& location,
                                                                  const Value& state, Callback apply_cb) {
                    apply(entry, package, location, state, apply_cb);
                  })}})}});
  const Value opts = map({{"foreground_notification_enabled", false}, {"using_cc_cache_data", true}});
  const Value listeners =
      map({{"on_confirm_res_update", Callback([](const Value&, const Value& state, Callback confirm) {
              confirm(state[INFO_TYPE_KEY::TYPE_RES_UPDATE_STATE][UPDATE_INFO_KEY::HAS_NEW_UPDATE].is_true());
            })},
           {"on_res_update_complete", Callback([end](Args outcome) { end(outcome); })}});
  use<CustomResFacade>().check_and_update(res_info, opts, listeners);
}

// The archive is checked against the digest of its list entry before the host unpacks it: the host loads
// this code at its next start.
void CodePackageUpdate::apply(const Value& entry, const Value& package, const Value& location,
                              const Value& res_state, const Callback& apply_cb) {
  const std::optional<ArchiveEntry> entry_file = first_archive(sdk(), res_state, location);
  if (!entry_file) {
    apply_cb(false, RES_GET_FILE_NAME_FAILED, "资源文件名获取失败");
    return;
  }
  File& files = use<File>();
  const std::string archive = concat(Path::trim_end_separator(location.text_or("")), "/", entry_file->name);
  const Value expected = entry_file->md5;
  const FileDigest digest = files.md5_fullpath(archive);
  // An archive that cannot be read now may read whole at the next start: only one known wrong goes.
  if (!digest) {
    apply_cb(false, RES_UNZIP_FAILED, concat("archive md5 unread: ", digest.failure.message));
    return;
  }
  if (!expected.has_text() || to_lower(digest.hex) != to_lower(expected.text())) {
    use<StorageGuard>().remove(archive, kOwner);
    apply_cb(false, RES_UNZIP_FAILED, "archive md5 mismatch");
    return;
  }
  const std::string target = concat(Path::trim_end_separator(use<FileSystem>().get_ext_file_dir()), "/",
                                    kBaseFolder, package["version"], "/");
  use<FileSystem>().unzip_full_path(archive, target, [this, package, archive, apply_cb](const Value& done) {
    if (!done["succ"].truthy()) {
      apply_cb(false, RES_UNZIP_FAILED, done["msg"]);
      stat("res_update_unzip", false);
      return;
    }
    set_current(package["key"], package["version"]);
    stat("res_update_unzip", true);
    use<StorageGuard>().remove(archive, kOwner);
    apply_cb(true);
  });
  stat("res_update_unzip");
}

void CodePackageUpdate::res_update(const Value& res_key, Callback cb) {
  // An update that ends while the fetch is out answers through the pending list; the fetch then has nothing
  // more to say. Later updates still answer the latest check. An earlier check already answered leaves.
  const auto answered = std::make_shared<bool>(false);
  std::erase_if(pending_, [](const Pending& waiter) { return *waiter.answered; });
  pending_.push_back({cb, answered});
  const std::vector<std::string> names{std::string(NAMESPACE::BZ_CUSTOM_RES),
                                       std::string(NAMESPACE::VUVODEZ_BIZ)};
  const Callback once = [cb, answered](Args outcome) {
    if (!std::exchange(*answered, true)) cb.apply(outcome);
  };
  use<ConfigCenter>().get_configs_in_whitelist(names, [this, res_key, cb = once](Args fetched) {
    const auto answer = [&cb](Values values) { cb.apply(values); };
    if (!fetched[0].truthy()) return answer({false, RES_RES_UPDATE_FAILED, "update failed"});
    const Value records = fetched[1];
    if (!records.is_table() || records.empty())
      return answer({false, RES_RES_UPDATE_FAILED, "update config empty"});
    for (const Value& record : records.items()) {
      if (!record.is_table() || record.empty() || record["namespace"] != NAMESPACE::BZ_CUSTOM_RES) continue;
      return handle_namespace(record, [cb, res_key](Args outcome) {
        if (!outcome[0].truthy()) return void(cb.apply(outcome));
        if (outcome[1]["key"] == res_key) return void(cb(true, outcome[1]));
        cb(false, RES_RES_CONFIG_INVALID, "vuvodez vesk res_key not exist");
      });
    }
    if (use<ConfigCenter>().get_config(NAMESPACE::BZ_CUSTOM_RES).is_nil()) {
      return answer({false, RES_NAMESPACE_CONFIG_NOT_EXIST, "target namespace not exist"});
    }
    if (!in_flight_.contains(res_key.text_or(""))) {
      answer({false, RES_NAMESPACE_CONFIG_NOT_EXIST, "local target namespace exist, but not updating"});
    }
  });
}

Value CodePackageUpdate::get_res_location() {
  if (!current_["version"].has_text()) return {};
  const std::string relative = concat(kBaseFolder, current_["version"]);
  if (on_ios()) return relative;
  return concat(Path::trim_end_separator(use<FileSystem>().get_ext_file_dir()), "/", relative);
}

Value CodePackageUpdate::get_bundle_res_info() {
  return map({{"key", RES_KEY}, {"version", packaged_version()}});
}

Value CodePackageUpdate::legacy_config_keys() {
  return map({{"KEY_VERSION", RES_CONFIG_KEY::KEY_VERSION},
              {"KEY_RES_TYPE", RES_CONFIG_KEY::KEY_RES_TYPE},
              {"KEY_PATH", RES_CONFIG_KEY::KEY_PATH},
              {"KEY_RESOURCE_UPDATED", RES_CONFIG_KEY::KEY_RESOURCE_UPDATED},
              {"KEY_NEED_RELEASE_FROM_BUNDLE", RES_CONFIG_KEY::KEY_NEED_RELEASE_FROM_BUNDLE}});
}

void CodePackageUpdate::describe(Exports& exports) {
  exports.constant("RES_KEY", RES_KEY);
  exports.constant("RES_TYPE", map({{"VUVODEZ_VESK", RES_KEY}}));
  exports.constant("RES_CONFIG_KEY", legacy_config_keys());
  exports.function("init", [this](Callback cb) { init(std::move(cb)); });
  exports.function("res_update", [this](const Value& key, Callback cb) { res_update(key, std::move(cb)); });
  exports.function("get_res_location", &CodePackageUpdate::get_res_location);
  exports.function("get_bundle_res_info", &CodePackageUpdate::get_bundle_res_info);
  exports.function("_check_cache_res_state", &CodePackageUpdate::check_cache_res_state);
}

}  // namespace vuvodez
