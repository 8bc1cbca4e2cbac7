/*
 * Runs the start-up as a chain in which a step begins the next from its callback: vendor table,
 * version check, service addresses, channels, native SDKs, app version. The chain ends in
 * succeed() or give_up(), and both publish INITED. Only success sets is_inited_, so init() runs
 * the whole chain again after a failure; disabled_ and pruned_vendors_ carry over to that next
 * attempt.
 */
#include "vuvodez/gateway/startup.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/gateway/channel_listeners.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/gateway/listeners.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/gateway/roles.h"
#include "vuvodez/gateway/time_sync.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/log/version_check.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/res/app_update.h"
#include "vuvodez/res/offline_pages.h"
#include "vuvodez/res/resources.h"
#include "vuvodez/runtime/answer_once.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/consts/cutout_info.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/channel_manager.h"
#include "vuvodez/vendors/home/kesgames_config.h"
#include "vuvodez/vendors/registry.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr int kTimeSyncRetries = 10;
constexpr std::string_view kConfigAction = "mivo_qv_config_end";
constexpr std::string_view kTimeSyncAction = "mivo_get_server_time_end";

// An adapter without a native SDK may be packaged under its name in any letter case.
std::string vendor_key_of(const std::string& name, const Value& sdk_info) {
  // The name "abc" of an adapter marked lua_vendor becomes "ABC" if the registry knows that key;
  // in other cases "abc" stays as it is.
  const std::string upper = to_upper(name);
  return sdk_info["lua_vendor"].truthy() && VendorRegistry::knows(upper) ? upper : name;
}

}  // namespace

void GatewayStartup::init(const Value& opts, const Value& listeners) {
  // A repeated call after a success only publishes INITED again; its opts and listeners are
  // ignored.
  if (is_inited_) return succeed();
  require(opts.is_table() || opts == "auto" || !opts.truthy(), "opts should be table or auto");
  require(listeners.is_table(), "listeners should be table");
  // Published after the argument checks, so a refused call announces no start.
  use<Topics>().publish(topic::quarvel::INITSTART);

  const Value vendors = assemble_vendors(opts);
  // check_versions() has already published the failure, so there is nothing more to tell.
  if (!check_versions(vendors)) return;
  use<GatewayListeners>().set_listener(listeners);
  use<Roles>().follow_session();

  use<CdnConfig>().init_config([this, vendors](bool ok, const Value& status, const Value& message) {
    if (!ok) {
      give_up(status, message);
      return use<QualityLog>().commit_action_fail_main(kConfigAction, {}, status, message);
    }
    start_services();
    init_channels(vendors);
    // This records that the configuration has arrived, not that the start-up is done: the channels
    // may still be at work.
    use<QualityLog>().commit_action_succ_main(kConfigAction);
  });
}

Value GatewayStartup::assemble_vendors(const Value& opts) {
  const Value vendors = opts == "auto" ? auto_vendors() : table_or_empty(opts);
  // A retry with the same table no longer shows its _disable entries, since the last attempt
  // removed them, but disabled_ still names them. Say X was disabled: the table comes back without
  // X, disabled_ is kept, and add_packaged_vendors() skips X. A different table starts afresh.
  if (vendors != pruned_vendors_) disabled_.clear();
  add_packaged_vendors(vendors);
  // Dropping comes after adding: a disabled entry still in the table keeps the package from
  // filling its key, and a packaged entry whose meta has _disable goes as well.
  drop_disabled_vendors(vendors);
  return vendors;
}

Value GatewayStartup::auto_vendors() {
  const Value vendors = map();
  for (const Ability ability : {Ability::kAccount, Ability::kPay}) {
    for (const std::string& key : use<VendorRegistry>().get_native_vendors(ability)) vendors.set(key, map());
  }
  return vendors;
}

void GatewayStartup::add_packaged_vendors(const Value& vendors) {
  const Value sdk_infos = table_or_empty(use<Zuvoze>().get_sdk_infos());
  // The ticket login always comes with the overseas umbrella.
  if (sdk_infos.has("OFFICIAL")) {
    sdk_infos.set("ST_LOGIN",
                  map({{"name", "ST_LOGIN"}, {"lua_vendor", true}, {"ability", list({"ACCOUNT"})}}));
  }
  for (const auto& [listed_name, info] : sdk_infos.entries()) {
    const std::string key = vendor_key_of(info["name"].text_or(listed_name.text()), info);
    // The game's own options win over the packaged ones; only a key that is missing or false is
    // filled.
    if (!vendors[key].truthy() && !disabled_.contains(key)) vendors.set(key, table_or_empty(info["meta"]));
  }
}

void GatewayStartup::drop_disabled_vendors(const Value& vendors) {
  pruned_vendors_ = vendors;
  for (const auto& [key, options] : vendors.sorted_entries()) {
    if (!options["_disable"].truthy()) continue;
    disabled_.insert(key.text());
    // Takes the vendor out of the table itself, before the version check and the channels are
    // given it.
    vendors.put(key, {});
  }
}

bool GatewayStartup::check_versions(const Value& vendors) {
  const VersionCheckResult check = use<VersionCheck>().check_sdk_version(vendors);
  if (!check.result) {
    give_up(QUARVEL_ERROR_CODE::QUARVEL_CHECK_SDK_VERSIONS_FAILED,
            concat("[error]version check failed! sdk_name:", check.sdk_name, ", current version is ",
                   check.current_sdk_version, ", min sdk required is:", check.sdk_min_version));
  }
  return check.result;
}

// None of these is waited for, and none can fail the start-up.
void GatewayStartup::start_services() {
  auto record_time_sync = [this](bool ok, const Value& status) {
    ok ? use<QualityLog>().commit_action_succ_main(kTimeSyncAction)
       : use<QualityLog>().commit_action_fail_main(kTimeSyncAction, {}, status);
  };
  use<TimeSync>().sync_server_time(record_time_sync, kTimeSyncRetries);
  use<TimeSync>().keep_in_sync();
  // native_params() reads this module later without waiting for it, so the remote entries may not
  // be there by then.
  use<ConfigCenter>().set_url_base(use<KesgamesConfig>().get_config_center_base_url());
  use<ConfigCenter>().init();
  use<Resources>().init();
  use<OfflinePages>().init();
}

void GatewayStartup::init_channels(const Value& vendors) {
  use<ChannelManager>().init(vendors, use<ChannelListeners>().make_set(),
                             then(&GatewayStartup::init_native_sdks));
}

// Only now has every adapter registered its listeners with the bridge. The first report ends this attempt:
// one that the host repeats answers the game again no more.
void GatewayStartup::init_native_sdks() {
  const AnswerOnce on_report(sdk(), "the native SDKs' init", [this](bool ok, const Value& message) {
    ok ? check_app_version() : give_up(CHANNEL_ERROR_CODE::CHANNEL_NATIVE_INIT_FAILED, message);
  });
  // The listener is registered before init(), or a report made during that call would be missed.
  use<Zuvoze>().register_init_listener(Zuvoze::kAll, on_report.callback());
  use<Zuvoze>().init(Zuvoze::kAll, native_params());
}

Value GatewayStartup::native_params() {
  if (!host().has("os")) return map();
  const Value remote = use<ConfigCenter>().get_config(NAMESPACE::VUVODEZ_BIZ)["config"]["cutout_infos"];
  const Value model = use<Sysinfo>().model();
  // If model "M1" has a remote entry, only that entry is sent, under the key "M1"; without one the
  // built-in cutouts for the system are sent instead.
  const Value entry = model.has_text() ? remote[model.text()] : Value();
  return map({{"cutout_info", entry.truthy() ? map({{model.text(), entry}}) : built_in_cutouts(os())}});
}

void GatewayStartup::check_app_version() {
  // Unless the config holds true the start-up succeeds here. Once the check runs, its failure ends
  // the start-up through then().
  if (!use<Config>().get_config(config_key::APP_VERSION_UPDATE_CHECK).is_true()) return succeed();
  use<AppUpdate>().check_update_app_version(then(&GatewayStartup::succeed));
}

Callback GatewayStartup::then(void (GatewayStartup::*step)()) {
  return [this, step](bool ok, const Value& code, const Value& message) {
    ok ? (this->*step)() : give_up(code, message);
  };
}

void GatewayStartup::succeed() {
  // Set before publishing, so a listener that calls is_inited() or init() finds the start-up done.
  is_inited_ = true;
  use<Topics>().publish(topic::quarvel::INITED, true);
}

void GatewayStartup::give_up(const Value& code, const Value& message) {
  use<Log>().error(kGatewayTag, "init failed, code: ", code, ", message: ", message);
  use<Topics>().publish(topic::quarvel::INITED, false, code, message);
}

}  // namespace vuvodez
