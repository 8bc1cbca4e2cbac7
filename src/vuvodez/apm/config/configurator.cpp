/*
 * Builds one configuration tree out of three layers and keeps it current while the program runs.
 * `init` merges the layers and subscribes to updates; an update record is then split into
 * categories and keys, and a changed key is passed to its category's callback before it is stored.
 * Reads, writes and updates work in place on the same tree, so a value is current at the next read
 * without any notice. The free functions take the tree as an argument, which lets the bridge
 * helpers apply the same rules to trees of their own.
 */
#include "vuvodez/apm/config/configurator.h"

#include "vuvodez/apm/common/global.h"
#include "vuvodez/apm/common/utils.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "apm_config";
constexpr std::string_view kHelperTag = "apm_config_common";
constexpr std::string_view kVendor = "apm";

// The lowest layer, built afresh on each call. Its shape matters as well as its values: the merge
// refuses a value of another type, and an update skips a category that the tree doesn't hold.
Value default_tree(const Settings& settings) {
  // A function rather than one shared map, so that each module gets a table of its own and a write
  // to one module's switch leaves the others alone.
  const auto enabled = [] { return map({{"enabled", true}}); };
  const Value api_pattern = list(
      {map({{"ann/v2/detail/%w+", "ann/v2/detail/id"}, {"ann/realm/detail/%w+", "ann/realm/detail/id"}})});
  return map({
      {"global", map({{"enabled", true}})},
      {"labeler", map({{"http_post_timeout", 10},
                       {"normal_refresh_token_interval", 21600},
                       {"abnormal_refresh_token_interval", 60}})},
      {"stats", map({{"enabled", true},
                     {"collect_interval", 60},
                     {"max_series_num", 100},
                     {"modules", map({{"apm_stats", enabled()},
                                      {"app_stats", enabled()},
                                      {"api_stats", map({{"enabled", true}, {"api_pattern", api_pattern}})},
                                      {"rpc_stats", enabled()},
                                      {"engine_stats", enabled()}})},
                     {"verbose", false}})},
      {"event", map({{"enabled", true},
                     {"rate_limit", 10},
                     {"burst", 100},
                     {"max_length", 1000000},
                     {"blacklist", list()}})},
      {"log",
       map({{"enabled", true},
            {"rate_limit", 10},
            {"burst", 100},
            {"max_length", 1000000},
            {"level", 2},
            {"bucket", "console|cloud"},
            {"bucket_conf",
             map({{"console", map({{"format", "simple_text"}, {"color", false}})},
                  {"cloud", map({{"format", "cloud_text"}, {"color", false}})},
                  {"file",
                   map({{"format", "text"}, {"color", true}, {"file_pattern", "game_$Y$m$d_$H$M$S.log"}})}})},
            {"send_log_to_cloud_through_file", true},
            {"open_log_param", map({{"is_save", true}, {"is_console", false}, {"level", "error"}})},
            {"blacklist", list()},
            {"enable_minimised_log_labels", false},
            {"whitelist_labels", list()},
            {"disable_debug_stack", false},
            {"collect_line_info", false}})},
      {"trace", map({{"enabled", true}, {"rate_limit", 10}, {"burst", 100}, {"default_ratio", 1}})},
      {"report", map({{"enabled", true},
                      {"report_interval", 60},
                      {"ingester_server", map({{"formal_domain", settings.apm_ingester_url},
                                               {"test_domain", settings.apm_ingester_test_url},
                                               {"is_formal_env", true}})},
                      {"transport", "http"},
                      {"skip_auth", false},
                      {"buff_size", list({200, 200, 200, 200})}})},
  });
}

}  // namespace

void Configurator::init() {
  if (is_inited_) return;
  // Set before the work begins, so a second call returns at once even if the first one failed
  // halfway, and the subscription below is not made twice.
  is_inited_ = true;
  Log& log = use<Log>();
  const Value file = use<Config>().get_vendor_config_v2(kVendor);
  log.debug(kTag, "read config from file:", file);
  ApmUtils& utils = use<ApmUtils>();
  const Value merged = default_tree(settings());
  // With `replacing` set the merge writes into `merged` itself, which is why its result is
  // dropped. The copy keeps the tree from sharing tables with the vendor configuration that
  // `Config` handed out.
  if (file.is_map()) utils.merge_table(merged, deep_copy(file), true);
  const Value centre = get_from_config_center();
  log.debug(kTag, "retrieve config from config center:", centre.is_nil() ? map() : centre);
  // Merged last, so the centre wins over the file and the file over the defaults: with a log level
  // of 2 by default, 3 in the file and 1 from the centre, the result is 1. A level given as text
  // would be refused and the number kept.
  if (centre.is_map()) utils.merge_table(merged, centre, true);
  // Until this line readers see the empty starting map, not a half-merged tree. The `get` below
  // needs the new tree in place.
  conf_ = merged;
  log.debug(kTag, "generated apm config:", conf_);
  use<ApmGlobal>().set_disable_debug_stack(get(CATEGORY_LOG, "disable_debug_stack"));
  use<ConfigCenter>().subscribe(NAMESPACE::APM, [this](const Value& record) {
    try {
      handle_update(record);
    } catch (const std::exception& error) {
      // The handler is looked up when the error happens, so it may be set after `init`. What a
      // category's callback throws doesn't come this way: `exec_step` has already logged it.
      if (err_fn_) return err_fn_(error.what());
      use<Log>().debug(kTag, error.what());
    }
  });
}

Value get_in_tree(const Value& tree, std::string_view category, std::string_view key, const Value& fallback) {
  const Value cat = tree[category];
  // An empty table may stand for an empty map and is accepted; a list with items is not a category
  // and gives the fallback.
  if (!cat.is_map() && !(cat.is_table() && cat.empty())) return fallback;
  if (key.empty()) return cat;
  const Value value = cat[key];
  // Only nil gives way to the fallback. A stored false or 0 is returned as it is, so `get("log",
  // "color", true)` on {log = {color = false}} answers false.
  return value.is_nil() ? fallback : value;
}

void set_in_tree(const Value& tree, std::string_view category, std::string_view key, const Value& value) {
  if (key.empty()) return tree.set(category, value);
  Value cat = tree[category];
  // A category that holds a plain value, such as a number, is replaced by a new map and that value
  // is lost. The map is put into the tree before the key is written; both names refer to the same
  // table, so the write below reaches the tree.
  if (!cat.is_table()) {
    cat = map();
    tree.set(category, cat);
  }
  cat.set(key, value);
}

Value Configurator::get(std::string_view category, std::string_view key, const Value& fallback) const {
  return get_in_tree(conf_, category, key, fallback);
}

void Configurator::set(std::string_view category, std::string_view key, const Value& value) {
  set_in_tree(conf_, category, key, value);
}

void Configurator::set_update_callback(std::string_view category, UpdateCallback callback) {
  // One callback per category: a later one takes the place of the earlier.
  callbacks_[std::string(category)] = std::move(callback);
}

Value Configurator::get_from_config_center() const {
  const Value config = use<ConfigCenter>().get_config(NAMESPACE::APM)["config"];
  // Reduced to a map or nil, so a missing record and a malformed one look the same to `init`,
  // which then skips this layer.
  return config.is_map() ? config : Value();
}

void Configurator::handle_update(const Value& record) {
  use<Log>().debug(kTag, "got update from config center:", record);
  update_categories(sdk(), kTag, conf_, record, callbacks_);
}

// A malformed category is skipped with a debug line and the rest of the record still applies; only
// a record without a `config` table is dropped as a whole.
void update_categories(Sdk& sdk, std::string_view tag, const Value& conf, const Value& record,
                       const std::map<std::string, Configurator::UpdateCallback, std::less<>>& callbacks) {
  Log& log = sdk.use<Log>();
  const Value config = record["config"];
  if (!config.is_table()) return log.error(tag, "invalid new config");
  for (const auto& [category, values] : config.sorted_entries()) {
    const std::string name = to_text(category);
    // A category is a map; an empty table may stand for one.
    const bool is_map = values.is_map() || (values.is_table() && values.empty());
    // An update can't add a category: {config = {extra = {a = 1}}} changes nothing unless the tree
    // already has a table `extra`. New keys inside a known category are accepted.
    if (!is_map || !conf[name].is_table()) {
      log.debug(tag, "invalid new config: ", name);
      continue;
    }
    const auto callback = callbacks.find(name);
    // The callback is passed as a pointer so that null can mean that none was set.
    update_category(sdk, name, conf[name], values, callback == callbacks.end() ? nullptr : &callback->second);
  }
}

// Works through a sorted copy of the entries. For each key it compares, perhaps notifies, and then
// stores; a key that `values` doesn't mention keeps its stored value.
void update_category(Sdk& sdk, std::string_view category, const Value& stored, const Value& values,
                     const Configurator::UpdateCallback* callback) {
  Log& log = sdk.use<Log>();
  // Ascending keys with `tasks` last, so that the switches of one update hold for its task list.
  std::vector<Value::Entry> entries = values.sorted_entries();
  // The stable form keeps the ascending order within both groups: `enabled`, `tasks`, `verbose`
  // becomes `enabled`, `verbose`, `tasks`.
  std::stable_partition(entries.begin(), entries.end(),
                        [](const Value::Entry& entry) { return entry.key != Value("tasks"); });
  for (const Value::Entry& entry : entries) {
    const Value& key_value = entry.key;
    const Value& value = entry.value;
    const std::string key = to_text(key_value);
    // Looked up by the key itself and not by its text, so a number key is found and stored as a
    // number; the text serves the log and the callback.
    const Value old = stored.get(key_value);
    // A new key is stored without a callback, but from then on it exists: if one update brings x =
    // 1 and the next x = 2, the callback runs for the second alone.
    if (old.is_nil()) {
      log.debug(kHelperTag, category, ".", key, " in new config doesn't exist");
    } else if (!value.is_table() && old == value) {
      log.debug(kHelperTag, category, ".", key, " keeps unchanged in new config.");
    } else {
      log.debug(kHelperTag, category, ".", key, " has changed in new config. old:", old, ", new:", value);
      if (!callback) {
        log.debug(kHelperTag, category, " has not config update callback");
      } else {
        // The callback runs before the value is stored, so a read of the tree inside it still
        // finds the old value; the new one is its argument. The result is not looked at, and the
        // value is stored below even after a failure. The list is what a failure's log line shows.
        sdk.use<ApmUtils>().exec_step([&, &changed = value] { (*callback)(key, changed); },
                                      list({key_value, value}));
      }
    }
    // A table replaces the old one whole and is not merged as in `init`: an update of `modules`
    // that names `apm_stats` alone leaves the category with that one module.
    stored.put(key_value, value);
  }
}

bool Configurator::is_in_log_blacklist(const Value& name) const {
  return is_in_blacklist(CATEGORY_LOG, name);
}

bool Configurator::is_in_event_blacklist(const Value& name) const {
  return is_in_blacklist(CATEGORY_EVENT, name);
}

bool Configurator::is_in_blacklist(std::string_view category, const Value& name) const {
  const Value blacklist = get(category, "blacklist");
  // A name that is not text, or a black list that is not a list, means not listed, so a broken
  // setting lets records through instead of blocking them.
  if (!name.is_text() || !blacklist.is_list() || !contains(blacklist, name)) return false;
  use<Log>().debug("apm_collect_filter", name, " is_in_blacklist,ignored");
  return true;
}

Value Configurator::get_ingester_server() const {
  const Value server = get(CATEGORY_REPORT, "ingester_server");
  if (!server.is_map()) return {};
  // A missing `is_formal_env` selects the test domain; the formal one needs an explicit true. The
  // defaults set it, so this matters when an update has replaced the whole `ingester_server` map.
  return server["is_formal_env"].is_true() ? server["formal_domain"] : server["test_domain"];
}

namespace {

// A key absent on the bridge: the whole category. A key is a text or a number; one of another kind names no
// value, and would become the text of its address.
bool is_key(const Value& key) { return key.is_nil() || key.is_text() || key.is_number(); }
// Turns nil into the empty key, by which `get_in_tree` and `set_in_tree` mean the whole category.
// A table or a function raises an error here.
std::string key_of(const Value& key) {
  require(is_key(key), "bad argument #2 (string expected)");
  return key.is_nil() ? "" : to_text(key);
}

}  // namespace

// Puts the module on the bridge. The functions capture `this` and read the tree when called, so
// they may be registered before `init`, and later updates show through them.
void Configurator::describe(Exports& exports) {
  for (std::string_view category : {CATEGORY_GLOBAL, CATEGORY_LABELER, CATEGORY_STATS, CATEGORY_EVENT,
                                    CATEGORY_LOG, CATEGORY_TRACE, CATEGORY_REPORT}) {
    // The name is derived from the value: "log" gives the constant CATEGORY_LOG holding "log".
    exports.constant(concat("CATEGORY_", to_upper(category)), category);
  }
  exports.constant("KEY_ENABLED", KEY_ENABLED);
  exports.function("init", &Configurator::init);
  exports.function("set_update_callback", [this](const std::string& category, const Value& callback) {
    if (!callback.is_callback()) return;
    // The key arrives as a view that is good for the length of the call, so the bridge's function
    // gets a string of its own.
    set_update_callback(category, [callback = callback.callback()](std::string_view key, const Value& value) {
      callback(std::string(key), value);
    });
  });
  // Anything that is not a function is ignored.
  exports.function("set_hanlder_err_fn", [this](const Value& handler) {
    if (!handler.is_callback()) return;
    set_hanlder_err_fn(
        [handler = handler.callback()](std::string_view error) { handler(std::string(error)); });
  });
  // A category that is no text names no map: the default answers.
  exports.function("get", [this](const Value& category, const Value& key, const Value& fallback) {
    // `is_key` is tested first, so a read with a bad key gives the fallback, whereas `set` below
    // lets `key_of` raise the error.
    return category.is_text() && is_key(key) ? get(category.text(), key_of(key), fallback) : fallback;
  });
  exports.function("set", [this](const std::string& category, const Value& key, const Value& value) {
    set(category, key_of(key), value);
  });
  exports.function("get_final_conf", [this] { return conf_; });
  exports.function("get_from_config_center", &Configurator::get_from_config_center);
  exports.function("handle_update", &Configurator::handle_update);
  exports.function("get_ingester_server", &Configurator::get_ingester_server);
  exports.function("get_version", [this] {
    // The first entry whose name matches, in whatever case, gives the version; without a match the
    // answer is nil.
    for (const Value& entry : use<Config>().get_config(config_key::PACKAGE_META)["sdks"].items()) {
      // Named as the vendor file's entry is found.
      if (entry["name"].is_text() && equals_ignoring_case(entry["name"].text(), kVendor))
        return entry["version"];
    }
    return Value();
  });
  // Each getter reads the live tree: nothing where a level is missing or is not a map.
  const auto getter = [&](std::string_view name, std::string_view category, std::vector<std::string> path) {
    // `path` is copied because the function outlives this one. The category may stay a view, since
    // the getters below pass constants that last as long as the program.
    exports.function(name, [this, category, path] {
      Value value = conf_[category];
      // Once a level is missing the value is nil and stays nil through the remaining keys.
      // `get_api_pattern` walks from `stats` through `modules` and `api_stats` to `api_pattern`,
      // and a missing `modules` gives nil without an error.
      for (const std::string& key : path) value = value.is_map() ? value[key] : Value();
      return value;
    });
  };
  getter("is_formal_env", CATEGORY_REPORT, {"ingester_server", "is_formal_env"});
  getter("get_http_post_timeout", CATEGORY_LABELER, {"http_post_timeout"});
  getter("get_normal_refresh_token_interval", CATEGORY_LABELER, {"normal_refresh_token_interval"});
  getter("get_abnormal_refresh_token_interval", CATEGORY_LABELER, {"abnormal_refresh_token_interval"});
  getter("get_stats_verbose", CATEGORY_STATS, {"verbose"});
  getter("get_api_pattern", CATEGORY_STATS, {"modules", "api_stats", "api_pattern"});
  getter("get_log_bucket_conf", CATEGORY_LOG, {"bucket_conf"});
  getter("is_log_enabled", CATEGORY_LOG, {std::string(KEY_ENABLED)});
  getter("disable_debug_stack", CATEGORY_LOG, {"disable_debug_stack"});
  getter("should_collect_line_info", CATEGORY_LOG, {"collect_line_info"});
  getter("should_send_log_to_cloud_through_file", CATEGORY_LOG, {"send_log_to_cloud_through_file"});
  getter("get_open_log_param", CATEGORY_LOG, {"open_log_param"});
  getter("enable_minimised_log_labels", CATEGORY_LOG, {"enable_minimised_log_labels"});
  getter("get_log_whitelist_labels", CATEGORY_LOG, {"whitelist_labels"});
  getter("get_log_blacklist", CATEGORY_LOG, {"blacklist"});
  getter("get_event_blacklist", CATEGORY_EVENT, {"blacklist"});
  // Goes through the method for its fallback: an absent bucket answers "console", where a getter
  // would answer nil.
  exports.function("get_log_bucket", [this] { return get_log_bucket(); });
}

void describe_collect_filter(Sdk& sdk, Exports& exports) {
  // The functions keep a reference to the module, so it has to outlive the exports.
  Configurator& config = sdk.use<Configurator>();
  exports.function("is_in_log_blacklist",
                   [&config](const Value& name) { return config.is_in_log_blacklist(name); });
  exports.function("is_in_event_blacklist",
                   [&config](const Value& name) { return config.is_in_event_blacklist(name); });
}

// Gives the bridge the tree functions for a tree that it passes in; `conf_` is not touched. A tree
// that is no table raises an error, while a category that is not text gives the fallback in `get`.
void describe_config_helper(Sdk& sdk, Exports& exports) {
  const auto require_tree = [](const Value& tree) {
    require(tree.is_table(), "bad argument #1 (table expected)");
  };
  exports.function("get", [require_tree](const Value& tree, const Value& category, const Value& key,
                                         const Value& fallback) {
    require_tree(tree);
    return category.is_text() && is_key(key) ? get_in_tree(tree, category.text(), key_of(key), fallback)
                                             : fallback;
  });
  exports.function("set", [require_tree](const Value& tree, const std::string& category, const Value& key,
                                         const Value& value) {
    require_tree(tree);
    set_in_tree(tree, category, key_of(key), value);
  });
  // The callbacks are a map from category to function (key, value).
  exports.function(
      "handle_cat_update", [&sdk, require_tree](const Value& tree, const Value& callbacks,
                                                const std::string& category, const Value& values) {
        require_tree(tree);
        // Stricter than `update_categories`, which logs an unknown category and goes on: here the
        // caller names one category, so its absence is an error.
        require(tree[category].is_table(), "bad argument #3 (a category of the tree expected)");
        require(values.is_table(), "bad argument #4 (table expected)");
        const Callback callback = callbacks[category].callback();
        const Configurator::UpdateCallback update = [callback](std::string_view key, const Value& value) {
          callback(std::string(key), value);
        };
        // A category without a function passes null, so its values are stored with a log line in
        // place of the call. Pointing at the local `update` works because the callback is used
        // during this call and not kept.
        update_category(sdk, category, tree[category], values, callback ? &update : nullptr);
      });
}

}  // namespace vuvodez
