// The package's one configuration: defaults, overlaid by the vendor file and then by the configuration
// centre's record, kept in memory and updated key by key from the centre, one callback per category.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

inline constexpr std::string_view CATEGORY_GLOBAL = "global";
inline constexpr std::string_view CATEGORY_LABELER = "labeler";
inline constexpr std::string_view CATEGORY_STATS = "stats";
inline constexpr std::string_view CATEGORY_EVENT = "event";
inline constexpr std::string_view CATEGORY_LOG = "log";
inline constexpr std::string_view CATEGORY_TRACE = "trace";
inline constexpr std::string_view CATEGORY_REPORT = "report";
inline constexpr std::string_view KEY_ENABLED = "enabled";

class Configurator final : public Module {
 public:
  using UpdateCallback = std::function<void(std::string_view key, const Value& value)>;

  using Module::Module;

  // Builds the merged configuration and subscribes to the centre's updates. Runs once.
  void init();

  // The whole category when `key` is empty; `fallback` when the category is not a map or the value is absent.
  Value get(std::string_view category, std::string_view key, const Value& fallback = {}) const;
  // An empty key replaces the whole category; a missing category is created.
  void set(std::string_view category, std::string_view key, const Value& value);
  void set_update_callback(std::string_view category, UpdateCallback callback);
  // Where a failing update goes; at first a debug line.
  void set_hanlder_err_fn(std::function<void(std::string_view error)> handler) {
    err_fn_ = std::move(handler);
  }
  // The live tree, not a copy.
  const Value& get_final_conf() const { return conf_; }
  Value get_from_config_center() const;
  void handle_update(const Value& record);

  // The log category's settings that the structured log reads at each record.
  Value get_log_bucket() const { return get(CATEGORY_LOG, "bucket", "console"); }
  Value get_log_bucket_conf() const { return get(CATEGORY_LOG, "bucket_conf"); }
  bool is_log_enabled() const { return get(CATEGORY_LOG, KEY_ENABLED).truthy(); }
  bool should_collect_line_info() const { return get(CATEGORY_LOG, "collect_line_info").is_true(); }
  bool should_send_log_to_cloud_through_file() const {
    return get(CATEGORY_LOG, "send_log_to_cloud_through_file").truthy();
  }

  // Whether the log category's black list names the event or record exactly.
  bool is_in_log_blacklist(const Value& name) const;
  bool is_in_event_blacklist(const Value& name) const;

  // Nil unless the server is a map: a plain text serves only the reporters.
  Value get_ingester_server() const;

  void describe(Exports& exports) override;

 private:
  bool is_in_blacklist(std::string_view category, const Value& name) const;

  Value conf_ = map();
  std::map<std::string, UpdateCallback, std::less<>> callbacks_;
  std::function<void(std::string_view error)> err_fn_;
  bool is_inited_ = false;
};

// The black-list answers, on the bridge.
void describe_collect_filter(Sdk& sdk, Exports& exports);

// The plain read and write of a configuration tree by category and key, by the rules of `get` and `set`.
Value get_in_tree(const Value& tree, std::string_view category, std::string_view key, const Value& fallback);
void set_in_tree(const Value& tree, std::string_view category, std::string_view key, const Value& value);
// Those two and a category's update on any tree, on the bridge.
void describe_config_helper(Sdk& sdk, Exports& exports);

// An update record {config = {category = {key = value}}}: each category that holds a table and stands in
// `conf` goes through `update_category`; anything else is logged under `tag`.
void update_categories(Sdk& sdk, std::string_view tag, const Value& conf, const Value& record,
                       const std::map<std::string, Configurator::UpdateCallback, std::less<>>& callbacks);

// One category's share of an update: the callback runs, protected, for each key that exists and changed
// (a table always counts as changed), and every new value is stored.
void update_category(Sdk& sdk, std::string_view category, const Value& stored, const Value& values,
                     const Configurator::UpdateCallback* callback);

}  // namespace vuvodez
