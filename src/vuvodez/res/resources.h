// `vuvodez_res`: the game's resources by namespace and res_key (checked against the configuration centre,
// confirmed, downloaded, published as in use and removed), and the older cached zip resources by key.
//
// Callbacks answer cb(true, results...) or cb(false, code, message) with RESOURCE_UPDATE_ERROR_CODES.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "vuvodez/core/module.h"
#include "vuvodez/core/waiters.h"

namespace vuvodez {

// The legacy resources' kinds: the SDK's own code package, whose directories are never removed, and the user
// centre's pages.
namespace RES_TYPE {
inline constexpr std::string_view ZINDRA_USER_CENTER = "zindra_usercenter";
}  // namespace RES_TYPE

class Resources final : public Module {
 public:
  using Module::Module;

  // Loads the local records and the cached resources; cb(true) before returning.
  void init(Callback cb = {});

  // cb(true, update_infos, namespace_exts) or cb(false, code, message).
  void request_namespace_res_update(const Value& namespace_arr, const Value& ns_params, Callback cb,
                                    const Value& options);
  // update_cb(false, code, message), (true, false) when nothing is published, or (true, true, has_new_update,
  // res_state).
  void check_namespace_res_update(const Value& name_space, const Value& res_key, const Value& params,
                                  const Value& opts, Callback update_cb);
  // cb(true, has_new_update, checked_update_info) or cb(false, code, message).
  void check_namespace_res_update_with_update_info(const Value& name_space, const Value& res_key,
                                                   const Value& update_info, const Value& using_res_info,
                                                   const Value& namespace_ext, const Value& opts,
                                                   Callback cb);
  void confirm_update_namespace_res(const Value& name_space, const Value& res_key,
                                    const Value& target_update_ver, const Value& params, const Value& opts,
                                    Callback complete_cb, Callback on_res_state_change_listener,
                                    Callback on_res_progress_change_listener);
  // (true) or (false, code, message).
  Values start_download_res_update(const Value& name_space, const Value& res_key, const Value& opts);
  void stop_download_res_update(const Value& name_space, const Value& res_key, Callback cb);
  void download_res_files(const Value& name_space, const Value& res_key, const Value& res_version,
                          const Value& file_path_list, const Value& opts, Callback complete_cb,
                          Callback state_listener, Callback progress_listener);
  // () or (false, code, message).
  Values publish_using_res_version(const Value& name_space, const Value& res_key, const Value& res_version,
                                   const Value& res_project_name, const Value& res_type);
  Values remove_res_version(const Value& name_space, const Value& res_key, const Value& res_version);

  // States and locations; nil where the factory refuses the resource.
  Value get_res_state(const Value& name_space, const Value& res_key, const Value& info_flags);
  Value get_res_states(const Value& name_space);
  Value get_simple_res_state(const Value& res_state);
  Value get_all_cached_namespace_resources();
  Values get_res_location_with_namespace(const Value& name_space, const Value& res_key);
  Value get_res_locations_with_namespace(const Value& name_space);
  Values register_res_state_change_listener(const Value& name_space, const Value& res_key, Callback listener);
  Values unregister_res_state_change_listener(const Value& name_space, const Value& res_key,
                                              Callback listener);
  Values register_res_progress_listener(const Value& name_space, const Value& res_key, Callback listener);
  Values unregister_res_progress_listener(const Value& name_space, const Value& res_key, Callback listener);
  void register_res_update_namespace(const Value& name_space, const Value& listeners, const Value& opts);
  void unregister_res_update_namespace(const Value& name_space);

  // The older cached resources, by key. cb(true, record) or cb(false, code, message[, record]).
  void res_update(const Value& name_space, const Value& res_key, Callback cb);
  // cb(true, record with "local_url") or cb(false[, record]).
  void get_res(const Value& name_space, const Value& res_key, Callback cb);
  Value get_bundle_res_info(const Value& res_key);
  Value get_all_cached_resources();
  Value get_res_location(const Value& res_key);
  Value get_all_res_locations();
  void remove_resouce(const Value& res_key);
  // Removes cached resources older than their packaged version.
  void _check_cache_res_state();
  // True, false, or nil for unusable arguments.
  Value _remove_previous_version_resource(const Value& res_key, const Value& version);
  void save_config();

  void describe(Exports& exports) override;

 private:
  // An update that runs for one key, and those who wait for it.
  struct PendingUpdate {
    Value remote;
    Value config_info;
    bool force_update = false;
    bool zip_release = false;
    std::shared_ptr<Waiters> update_observer = std::make_shared<Waiters>();
  };

  bool use_local_res(const Value& key, const Value& name_space);
  bool is_wv_use_local_res();
  Value get_local_available_res_version(const std::string& res_key);
  void release_bundle(const std::string& res_key, Callback cb);
  void update(const std::string& res_key, Callback cb);
  void download_and_unpack(const std::string& res_key, const PendingUpdate& pending,
                           std::function<void(Args)> notify);
  void res_config_update(const Value& key, const Value& name_space, const Value& remote, Callback cb);
  void check_local_cache(const std::string& res_key, Callback answer);
  // Once a record is written, the version folders of the key that nothing names go: a kill can leave an
  // unpacked version whose record was never written, or one whose removal never came.
  void remove_unnamed_versions(const std::string& res_key);
  bool names_version(const std::string& res_key, std::string_view version);
  // Whether a namespace has the name of a legacy key, or a folder of the key holds a namespace resource.
  bool names_namespace(const std::string& res_key);
  bool holds_namespace_records(const std::string& res_key, std::string_view folder);
  // Whether the key's stored record is missing or reads whole as a legacy record: nothing else at its path
  // is written over or removed.
  bool record_is_replaceable(const std::string& res_key);
  // Replaces the key's stored record whole; false, with an error logged, where it may not be replaced.
  bool write_record(const std::string& res_key, const Value& record);
  // Whether a namespace that has no records yet has the name of a legacy key with its record.
  bool holds_legacy_record(const Value& name_space);
  // Ends one download's claim on its folder.
  void unpacked(const std::pair<std::string, std::string>& download);
  std::string cache_root();
  void legacy_stat(std::string_view action, const Value& res_key, const Value& result = {});

  std::map<std::string, PendingUpdate, std::less<>> res_update_list_;
  std::map<std::string, Waiters, std::less<>> res_bundle_release_list_;
  // Key and version of each download that is yet to be unpacked into its folder.
  std::multiset<std::pair<std::string, std::string>> unpacking_;
  Value bundle_res_infos_ = map();
  Value res_state_changed_list_ = map();
  Value res_from_config_center_ = map();
  bool inited_ = false;
  // The state and progress listeners of each running confirmation.
  std::map<int64_t, std::pair<Callback, Callback>> confirmations_;
  int64_t confirmations_count_ = 0;
  Value res_collection_ = map();
};

}  // namespace vuvodez
