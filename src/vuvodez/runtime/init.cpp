#include "vuvodez/runtime/init.h"

#include <algorithm>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/log/log_file.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/platform/device_features.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/facade.h"
#include "vuvodez/runtime/loader.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#vuvodez_init";

struct Component {
  std::string_view chain_name;
  std::string_view module;
  std::string_view inited_topic;
  std::string_view extension;  // A module whose functions `init` adds to this one.
};

constexpr Component kComponents[] = {
    {"quarvel", "vuvodez_quarvel", topic::quarvel::INITED, "server_api.quarvel_ex"},
    {"tesh", "vuvodez_tesh", topic::tesh::INITED},
    {"launcher", "vuvodez_launcher", topic::launcher::INITED},
    {"friend", "friend.vuvodez_friend", topic::friends::INITED},
    {"favor", "friend.vuvodez_favor", topic::favor::INITED},
    {"chat", "chat.vuvodez_chat", topic::chat::INITED},
    {"account_chat", "chat.vuvodez_chat_account"},
    {"push", "push.vuvodez_push", topic::push::INITED},
    {"block", "block.vuvodez_block", topic::block::INITED},
    {"age", "age_mark.age_mark", topic::age::INITED},
};

const Component& component_named(std::string_view chain_name) {
  return *std::find_if(std::begin(kComponents), std::end(kComponents),
                       [&](const Component& component) { return component.chain_name == chain_name; });
}

// The parameter, else the meta record's entry of the same name.
Value setting(std::string_view key, const Value& params, const Value& meta) {
  return params[key].or_if_nil(meta[key]);
}

}  // namespace

void Init::load() { use<Facade>(); }

void Init::config(const Value& product_code, const Value& params) {
  if (on_windows()) use<DeviceFeatures>().set_pc_ad_token(params["pc_ad_token"]);
  use<Zuvoze>();  // Reads the package meta file.
  const Value meta = use<PackageMeta>().record();
  Config& store = use<Config>();

  product_code_ = product_code.or_if_nil(params["server_env"])
                      .or_if_nil(setting(META_CONFIG_KEY::PRODUCT_CODE, params, meta))
                      .or_else("");
  store.autoconfig("", product_code_);

  const Value review_version = setting(META_CONFIG_KEY::APP_REVIEW_VERSION, params, meta);
  store.set_config(config_key::APP_VERSION_UPDATE_CHECK,
                   params["open_app_version_update_check"].or_else(false));
  store.set_config(config_key::APP_REVIEW_VERSION, review_version);
  use<Log>().open_log(params["open_log"].truthy());
  env_ = to_text(params["env"].or_else(ENV::RELEASE));
  use<Log>().debug(kTag, "init server_env: ", product_code_, ", review_ver:", review_version);

  set_if_given(config_key::REGION, params["region"], "init game region: ");
  configure_overseas(params, meta);
  set_if_given(config_key::LANG, params["lang"].or_if_nil(meta[META_CONFIG_KEY::GAME_LANG]),
               "init game language : ");
  set_if_given(config_key::DISTRICT, setting(META_CONFIG_KEY::DISTRICT, params, meta),
               "init game district: ");

  const Value game_id = params["game_id"];
  if (game_id.truthy() && game_id != "") meta.set(META_CONFIG_KEY::GAME_ID, game_id);
}

void Init::configure_overseas(const Value& params, const Value& meta) {
  const Value overseas = setting(META_CONFIG_KEY::OVERSEAS, params, meta);
  if (overseas != 1 && !overseas.is_true()) return;
  use<Log>().debug(kTag, "init overseas");
  use<Config>().set_config(config_key::MULTI_REGIONS_ENABLED, true);

  const auto adopt = [&](std::string_view key, std::string_view log_text) {
    const Value value = setting(key, params, meta).or_else("");
    use<Log>().debug(kTag, log_text, value);
    use<Config>().set_config(key, value);
    meta.set(key, value);
  };
  adopt(config_key::PUBLISH_AREA, "init publish area: ");
  adopt(config_key::SERVER_DOMAIN, "init server domain: ");
}

void Init::set_if_given(std::string_view key, const Value& value, std::string_view log_text) {
  if (!value.has_text()) return;
  use<Log>().debug(kTag, log_text, value);
  use<Config>().set_config(key, value);
}

ExportTable& Init::load_module(std::string_view name) const {
  return use<Loader>().load_module(with_module_root(name));
}

Init& Init::add(std::string_view chain_name, Args arguments) {
  Registration added{std::string(chain_name), &load_module(component_named(chain_name).module),
                     Values(arguments)};
  std::erase_if(registrations_,
                [&](const Registration& earlier) { return earlier.chain_name == chain_name; });
  registrations_.push_back(std::move(added));
  return *this;
}

bool Init::is_module_registered(std::string_view chain_name) const {
  return std::any_of(registrations_.begin(), registrations_.end(),
                     [&](const Registration& component) { return component.chain_name == chain_name; });
}

bool Init::will_initialise(std::string_view chain_name) const {
  return !has_run_init_ && is_module_registered(chain_name);
}

void Init::init() {
  has_run_init_ = true;
  use<LogFile>().init();
  use<QualityLog>().init();
  const std::vector<Registration> components = registrations_;  // A listener may register further ones.
  for (const Registration& component : components) inject_extension(component);
  for (const Registration& component : components)
    component.module->function("init").apply(component.arguments);
}

void Init::inject_extension(const Registration& component) const {
  const std::string_view extension_name = component_named(component.chain_name).extension;
  if (extension_name.empty()) return;
  const ExportTable& extension = load_module(extension_name);
  for (const std::string& name : extension.function_paths()) {
    const bool is_taken = component.module->has(name);
    use<Log>().plain(kTag,
                     is_taken ? "#Conflict function!Module: " : "#inject module: ", component.chain_name,
                     " ,function: ", name);
    if (!is_taken) component.module->set(name, {.function = extension.function(name)});
  }
}

void Init::subscribe(std::string_view topic, Callback handler) {
  use<Topics>().subscribe(topic, std::move(handler));
}

Value Init::functions() const {
  const ExportTable& self = load_module("vuvodez_init");
  const Value functions = map();
  for (const std::string& name : self.function_paths()) functions.set(name, self.function(name));
  return functions;
}

void Init::describe(Exports& exports) {
  exports.function("config", &Init::config);
  exports.function("init", &Init::init);
  exports.function("subscribe", &Init::subscribe);
  exports.function("env", &Init::env);
  exports.function("is_module_registered",
                   [this](const Value& name) { return is_module_registered(name.text()); });
  exports.function("get_public_product_code", &Init::get_public_product_code);
  for (const Component& component : kComponents) {
    exports.function(component.chain_name, [this, name = component.chain_name](Args arguments) {
      return add(name, arguments).functions();
    });
    const std::string constant = to_upper(component.chain_name);
    exports.constant(constant, with_module_root(component.module));
    if (!component.inited_topic.empty())
      exports.constant("SUBSCRIBE_" + constant + "_INITED", component.inited_topic);
  }
  exports.constant("SUBSCRIBE_QUARVEL_INITSTART", topic::quarvel::INITSTART);
  exports.constant("SUBSCRIBE_VUVODEZ_CONFIG_CHANGED", topic::config::CONFIG_CHANGED);
  exports.constant(
      "ENV", map({{"DEBUG", ENV::DEBUG}, {"RELEASE", ENV::RELEASE}, {"PRE_RELEASE", ENV::PRE_RELEASE}}));
}

}  // namespace vuvodez
