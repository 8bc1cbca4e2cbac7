// `vuvodez_config_center`: remote configuration by namespace. The last record of each, {namespace, config,
// hash, version, test, product_code}, is cached across restarts; subscribed namespaces are polled.
//
// Queries answer cb(true, list of records) or cb(false, code, message[, data]).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace NAMESPACE {
inline constexpr std::string_view VUVODEZ_CORE = "vuvodez_core";
inline constexpr std::string_view VUVODEZ_BIZ = "vuvodez_biz";
inline constexpr std::string_view APM = "apm";
inline constexpr std::string_view NETWORK = "network";
inline constexpr std::string_view USERCENTER_CN = "usercenter_cn";
inline constexpr std::string_view USERCENTER_OVERSEA = "usercenter_oversea";
inline constexpr std::string_view LUA_RESOURCE = "lua_resource";
inline constexpr std::string_view H5_RESOURCE = "h5_resource";
inline constexpr std::string_view MARKET_H5_RESOURCE = "bz_h5_res";
inline constexpr std::string_view VUVODEZ_H5_RESOURCE = "vuvodez_h5res";
inline constexpr std::string_view GAME_RES = "game_res";
inline constexpr std::string_view PREDOWNLOAD = "predownload";
inline constexpr std::string_view BZ_CUSTOM_RES = "bz_custom_res";
inline constexpr std::string_view BZ_CONFIG = "bz_config";
inline constexpr std::string_view BZ_BOOT = "bz_boot";
inline constexpr std::string_view BZ_PATCH = "bz_patch";
}  // namespace NAMESPACE

namespace CONFIG_CENTER_UPDATE_TYPE {
inline constexpr int ALL = 0;  // Every namespace that is asked for.
inline constexpr int INC = 1;  // Only those whose hash or version differs from the cached one.
}  // namespace CONFIG_CENTER_UPDATE_TYPE

struct ConfigRequest;

class ConfigCenter final : public Module {
 public:
  explicit ConfigCenter(Sdk& sdk);

  // Once: fetches the start-up namespaces, tells the result on "config_center_data_init", and starts the
  // poll.
  void init();
  // Whether the start-up query has answered, well or badly.
  bool is_data_inited() const { return is_data_inited_; }
  void add_init_namespace(std::string_view name);

  // --- Reading the cache ---

  // Deep copies. Nil for a namespace that was never fetched.
  Value get_config(std::string_view name);
  Value get_configs();
  // The live record, for readers inside the SDK that neither keep nor change it.
  Value record(std::string_view name);

  // handler(record) runs whenever a record with new content has been stored; never at once.
  void subscribe(std::string_view name, Callback handler);
  void unsubscribe(std::string_view name, const Callback& handler);

  // --- Querying ---

  // An incremental query that updates the cache, of those names that are on the white list.
  void get_configs_in_whitelist(const std::vector<std::string>& names, Callback cb);
  // The same for any names (`_get_configs_from_server`).
  void get_configs_from_server(const std::vector<std::string>& names, Callback cb);
  // Options: product_code, disable_update_cache (default true), update_type (default ALL).
  void get_configs_with_options(const Value& options, const std::vector<std::string>& names, Callback cb);

  // Drops one namespace or all; the next successful gateway start fetches the start-up set again.
  void delete_config(const std::optional<std::string>& name = {});
  // Does that unless the product code stays the same.
  void delete_with_new_product(const Value& new_product, const std::optional<std::string>& name = {});

  // --- Where queries go ---

  void set_env(const Value& env);
  Value get_env();
  // Nil or "" ends the override.
  void set_url_base(const Value& url_base);
  // A list, held by reference, that is tried in order before the default base.
  void set_prioritized_base_urls(const Value& urls);

  // --- What every query tells of the client ---

  void set_ex_info(std::string_view name, const Value& info);
  Value get_ex_info(std::string_view name);
  Value get_ex_infos();
  Value role_info();
  Value acc_info();
  Value env_info();
  void reset_env_info();

  void describe(Exports& exports) override;

 private:
  void query(const ConfigRequest& request, Callback cb);
  bool is_listened(std::string_view name) const;
  void notify(std::string_view name, Args args);
  void fetch_startup_namespaces();
  void poll_later();
  std::vector<std::string> request_namespaces() const;
  void refetch_after_delete();
  void check_product_code();
  void update_cutout(const Value& record);
  void describe_constants(Exports& exports);

  std::map<std::string, std::vector<Callback>, std::less<>> dispatcher_;
  std::vector<std::string> startup_;
  bool started_ = false;
  bool is_data_inited_ = false;
  bool need_update_init_namespace_ = false;
};

}  // namespace vuvodez
