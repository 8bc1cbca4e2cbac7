#include "vuvodez/gateway/config_center.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/gateway/config_context.h"
#include "vuvodez/gateway/config_query.h"
#include "vuvodez/gateway/namespace_cache.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

using namespace NAMESPACE;  // NOLINT

constexpr std::string_view kTag = "base#config_center";
constexpr std::string_view kStartupAction = "mivo_config_center_end";
constexpr Seconds LOOP_SEC = 120s;

constexpr std::string_view INIT_NAMESPACES[] = {VUVODEZ_CORE, VUVODEZ_BIZ,   APM,
                                                NETWORK,      USERCENTER_CN, USERCENTER_OVERSEA,
                                                LUA_RESOURCE, H5_RESOURCE,   VUVODEZ_H5_RESOURCE};
// Polled with or without subscribers.
constexpr std::string_view LONG_NAMESPACES[] = {VUVODEZ_CORE, VUVODEZ_BIZ};
constexpr std::string_view kWhiteList[] = {
    VUVODEZ_CORE, VUVODEZ_BIZ,   APM,      USERCENTER_CN,     USERCENTER_OVERSEA,    LUA_RESOURCE,
    H5_RESOURCE,  BZ_CUSTOM_RES, BZ_PATCH, "mivo_cloud_game", "mivo_cloud_game_test"};

template <class Items, class Item>
bool holds(const Items& items, const Item& item) {
  return std::find(std::begin(items), std::end(items), item) != std::end(items);
}

ConfigRequest incremental(std::vector<std::string> names) {
  return {std::move(names), CONFIG_CENTER_UPDATE_TYPE::INC, {}, true};
}

}  // namespace

ConfigCenter::ConfigCenter(Sdk& sdk)
    : Module(sdk), startup_(std::begin(INIT_NAMESPACES), std::end(INIT_NAMESPACES)) {}

void ConfigCenter::init() {
  if (std::exchange(started_, true)) return;
  use<ConfigContext>().follow_session();
  use<Topics>().subscribe(topic::quarvel::INITED, [this](bool succ) {
    if (succ) refetch_after_delete();
  });
  check_product_code();
  use<Topics>().subscribe(topic::config::CONFIG_CHANGED, [this] { check_product_code(); });
  subscribe(VUVODEZ_BIZ, [this](const Value& record) { update_cutout(record); });
  fetch_startup_namespaces();
  poll_later();
}

void ConfigCenter::add_init_namespace(std::string_view name) {
  if (!holds(startup_, name)) startup_.emplace_back(name);
}

void ConfigCenter::fetch_startup_namespaces() {
  query(incremental(startup_), [this](Args result) {
    is_data_inited_ = true;
    use<Topics>().publish_args(topic::config_center::DATA_INITED, result);
    if (result[0].truthy()) return use<QualityLog>().commit_action_succ_main(kStartupAction);
    use<QualityLog>().commit_action_fail_main(kStartupAction, {}, result[1], result[2]);
  });
}

void ConfigCenter::poll_later() {
  use<Timer>().once(LOOP_SEC, [this] {
    query(incremental(request_namespaces()), {});
    poll_later();
  });
}

std::vector<std::string> ConfigCenter::request_namespaces() const {
  std::vector<std::string> names(std::begin(LONG_NAMESPACES), std::end(LONG_NAMESPACES));
  for (const auto& [name, handlers] : dispatcher_) {
    if (!handlers.empty() && !holds(LONG_NAMESPACES, name)) names.push_back(name);
  }
  return names;
}

void ConfigCenter::refetch_after_delete() {
  if (!need_update_init_namespace_) return;
  query(incremental(startup_), [this](bool succ) {
    if (succ) need_update_init_namespace_ = false;
  });
}

void ConfigCenter::check_product_code() {
  const std::string current = to_lower(use<Config>().get_config(config_key::PRODUCT).text());
  const std::string cached = use<NamespaceCache>().product();
  if (current.empty() || cached.empty() || current == cached) return;
  use<Log>().warn(kTag, "the product changed from ", cached, " to ", current, ": dropping the cache");
  delete_config();
}

void ConfigCenter::update_cutout(const Value& record) {
  const Value model = use<Sysinfo>().model();
  const Value entry = record["config"]["cutout_infos"][model.text()];
  if (!model.has_text() || !entry.truthy()) return;
  use<Sysinfo>().update_cutout(map({{"cutout_info", map({{model.text(), entry}})}}));
  use<Log>().plain("config center updated the cutout info of ", model);
}

Value ConfigCenter::record(std::string_view name) { return use<NamespaceCache>().find(name); }

Value ConfigCenter::get_config(std::string_view name) { return deep_copy(record(name)); }

Value ConfigCenter::get_configs() { return deep_copy(use<NamespaceCache>().records()); }

void ConfigCenter::subscribe(std::string_view name, Callback handler) {
  std::vector<Callback>& handlers = dispatcher_[std::string(name)];
  if (!holds(handlers, handler)) handlers.push_back(std::move(handler));
}

void ConfigCenter::unsubscribe(std::string_view name, const Callback& handler) {
  const auto found = dispatcher_.find(name);
  if (found != dispatcher_.end()) std::erase(found->second, handler);
}

bool ConfigCenter::is_listened(std::string_view name) const {
  const auto found = dispatcher_.find(name);
  return found != dispatcher_.end() && !found->second.empty();
}

void ConfigCenter::notify(std::string_view name, Args args) {
  const auto found = dispatcher_.find(name);
  if (found == dispatcher_.end()) return;
  for (const Callback& handler : std::vector<Callback>(found->second)) {  // A handler may change the list.
    try {
      handler.apply(args);
    } catch (const std::exception& error) {
      use<Log>().debug(kTag, "a handler of ", name, " failed: ", error.what());
    }
  }
}

void ConfigCenter::query(const ConfigRequest& request, Callback cb) {
  if (!request.updates_cache) return use<ConfigQuery>().send(request, std::move(cb));
  use<ConfigQuery>().send(request, [this, names = request.names, cb](Args result) {
    if (!result[0].truthy()) return cb.apply(result);
    NamespaceCache& cache = use<NamespaceCache>();
    for (const Value& record : cache.merge(result[1])) {
      // A large record is copied only for someone who listens.
      const std::string& name = record["namespace"].text();
      if (is_listened(name)) notify(name, {deep_copy(record)});
    }

    Value records = list();
    for (const std::string& name : names) {
      if (const Value record = cache.find(name); !record.is_nil()) records.push(record);
    }
    return cb(true, records);
  });
}

void ConfigCenter::get_configs_in_whitelist(const std::vector<std::string>& names, Callback cb) {
  std::vector<std::string> allowed = names;
  std::erase_if(allowed, [](const std::string& name) { return !holds(kWhiteList, name); });
  if (!allowed.empty()) return query(incremental(std::move(allowed)), std::move(cb));
  use<HostCalls>().answer_later(std::move(cb), {false, CONFIG_CENTER_ERROR_CODES::NAMESPACE_NOT_IN_WHITE_LIST,
                                                "all namespaces is not in white list"});
}

void ConfigCenter::get_configs_from_server(const std::vector<std::string>& names, Callback cb) {
  query(incremental(names), std::move(cb));
}

void ConfigCenter::get_configs_with_options(const Value& options, const std::vector<std::string>& names,
                                            Callback cb) {
  query({.names = names,
         .update_type = options["update_type"].or_else(CONFIG_CENTER_UPDATE_TYPE::ALL),
         .product_code = options["product_code"],
         .updates_cache = options["disable_update_cache"].is_false()},
        std::move(cb));
}

void ConfigCenter::delete_config(const std::optional<std::string>& name) {
  use<NamespaceCache>().drop(name);
  need_update_init_namespace_ = true;
}

void ConfigCenter::delete_with_new_product(const Value& new_product, const std::optional<std::string>& name) {
  const Value product = use<Config>().get_config(config_key::PRODUCT);
  const bool stays =
      new_product.is_text() && product.is_text() && equals_ignoring_case(new_product.text(), product.text());
  if (!stays) delete_config(name);
}

void ConfigCenter::set_env(const Value& env) { use<ConfigQuery>().env_override = env; }
Value ConfigCenter::get_env() { return use<ConfigQuery>().env(); }
void ConfigCenter::set_url_base(const Value& url_base) { use<ConfigQuery>().url_base_override = url_base; }
void ConfigCenter::set_prioritized_base_urls(const Value& urls) {
  use<ConfigQuery>().prioritized_base_urls = urls;
}

void ConfigCenter::set_ex_info(std::string_view name, const Value& info) {
  if (info.is_table()) use<ConfigContext>().ex_infos().set(name, info);
}

Value ConfigCenter::get_ex_info(std::string_view name) {
  return deep_copy(use<ConfigContext>().ex_infos()[name]);
}
Value ConfigCenter::get_ex_infos() { return deep_copy(use<ConfigContext>().ex_infos()); }
Value ConfigCenter::role_info() { return table_or_empty(deep_copy(use<ConfigContext>().role())); }
Value ConfigCenter::acc_info() { return table_or_empty(deep_copy(use<ConfigContext>().account())); }
Value ConfigCenter::env_info() { return deep_copy(use<ConfigContext>().context()); }
void ConfigCenter::reset_env_info() { use<ConfigContext>().reset(); }

void ConfigCenter::describe(Exports& exports) {
  // These take a namespace first, and ignore a call without one.
  const auto by_name = [&exports](std::string_view function, auto body) {
    exports.function(function, [body = Callback::strict(body)](Args args) {
      return args[0].is_text() ? body.apply(args) : Values();
    });
  };
  by_name("add_init_namespace", [this](std::string_view name) { add_init_namespace(name); });
  by_name("get_config", [this](std::string_view name) { return get_config(name); });
  by_name("subscribe", [this](std::string_view name, const Callback& handler) { subscribe(name, handler); });
  by_name("unsubscribe",
          [this](std::string_view name, const Callback& handler) { unsubscribe(name, handler); });
  by_name("_debug_publish", [this](std::string_view name, Args args) { notify(name, args); });
  by_name("set_ex_info", [this](std::string_view name, const Value& info) { set_ex_info(name, info); });
  by_name("get_ex_info", [this](std::string_view name) { return get_ex_info(name); });

  exports.function("init", &ConfigCenter::init);
  exports.variable("is_data_inited", [this] { return is_data_inited_; });
  exports.function("get_configs", &ConfigCenter::get_configs);
  exports.function("get_config_for_unittest", [this] { return use<NamespaceCache>().records(); });
  exports.function("get_configs_in_whitelist", &ConfigCenter::get_configs_in_whitelist);
  exports.function("_get_configs_from_server", &ConfigCenter::get_configs_from_server);
  exports.function("get_configs_with_options", &ConfigCenter::get_configs_with_options);
  exports.function("delete_config", &ConfigCenter::delete_config);
  exports.function("delete_with_new_product", &ConfigCenter::delete_with_new_product);
  exports.function("set_env", &ConfigCenter::set_env);
  exports.function("get_env", &ConfigCenter::get_env);
  exports.function("set_url_base", &ConfigCenter::set_url_base);
  exports.function("set_prioritized_base_urls", &ConfigCenter::set_prioritized_base_urls);
  exports.function("get_ex_infos", &ConfigCenter::get_ex_infos);
  exports.function("role_info", &ConfigCenter::role_info);
  exports.function("acc_info", &ConfigCenter::acc_info);
  exports.function("env_info", &ConfigCenter::env_info);
  exports.function("reset_env_info", &ConfigCenter::reset_env_info);
  describe_constants(exports);
}

void ConfigCenter::describe_constants(Exports& exports) {
  using namespace CONFIG_CENTER_UPDATE_TYPE;  // NOLINT
  using namespace ENV;                        // NOLINT
  exports.constant(
      "NAMESPACE",
      map({VUVODEZ_NAMED(VUVODEZ_CORE), VUVODEZ_NAMED(VUVODEZ_BIZ), VUVODEZ_NAMED(APM),
           VUVODEZ_NAMED(NETWORK), VUVODEZ_NAMED(USERCENTER_CN), VUVODEZ_NAMED(USERCENTER_OVERSEA),
           VUVODEZ_NAMED(LUA_RESOURCE), VUVODEZ_NAMED(H5_RESOURCE), VUVODEZ_NAMED(MARKET_H5_RESOURCE),
           VUVODEZ_NAMED(VUVODEZ_H5_RESOURCE), VUVODEZ_NAMED(GAME_RES), VUVODEZ_NAMED(PREDOWNLOAD),
           VUVODEZ_NAMED(BZ_CUSTOM_RES), VUVODEZ_NAMED(BZ_CONFIG), VUVODEZ_NAMED(BZ_BOOT),
           VUVODEZ_NAMED(BZ_PATCH)}));
  exports.constant("CONFIG_CENTER_UPDATE_TYPE", map({VUVODEZ_NAMED(ALL), VUVODEZ_NAMED(INC)}));
  exports.constant("ENV", map({VUVODEZ_NAMED(DEBUG), VUVODEZ_NAMED(RELEASE), VUVODEZ_NAMED(PRE_RELEASE)}));
  exports.constant("SERVICE", map({{"GET_CONFIG_QUERY", ConfigQuery::kService}}));
  exports.constant("URL_BASE", map({{"CONFIG_QUERY", settings().config_center_url}}));
  exports.constant("URL_BASE_DEBUG", map({{"CONFIG_QUERY", settings().config_center_debug_url}}));
  exports.constant("NAMESPACE_INFOS", use<NamespaceCache>().store().to_value());
}

}  // namespace vuvodez
