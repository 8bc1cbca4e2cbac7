#include "vuvodez/services/launcher/launcher.h"

#include <algorithm>
#include <utility>

#include "vuvodez/badge/badge_anns.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/services/launcher/launcher_ext.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#vuvodez_launcher";
constexpr std::string_view kService = "launcher";
constexpr std::string_view kVendorsKey = "VENDERS";  // Spelt so in every stored copy.
constexpr std::string_view kLastServerKey = "LAST_ENTER_SERVER_ID_FOR_LAUNCHER";
constexpr std::string_view kSubChannels[] = {"DG_1", "DG_2", "DG_4", "DG_28"};
constexpr int kServiceSuccess = 200;

Value stored_vendors(Sdk& sdk) {
  const Value text = LazyKeyStore(sdk, std::string(kVendorsKey)).get();
  if (!text.is_text()) return {};
  const Value names = list();
  for (const std::string& name : split(text.text(), ':')) {
    if (!name.empty()) names.push(name);
  }
  return names;
}

}  // namespace

void Launcher::load() {
  use<Config>().register_service(kService);
  use<Topics>().subscribe(TRACE_EVENT, [this](const Value& tag, const Value& detail) { event(tag, detail); });
}

std::string Launcher::url_of(std::string_view path, std::string_view argument) {
  return concat(use<Config>().get_config(kService).text(), "/", path, argument);
}

void Launcher::init(const Value& opt) {
  if (inited_) {
    use<Log>().debug(kTag, "launcher is already initialised");
    return;
  }
  if (opt["vendor"].is_true()) {
    const Value stored = stored_vendors(sdk());
    if (stored.is_nil()) {
      get_vendors([this](bool ok) {
        if (ok) finish_init();
      });
    } else {
      vendors_ = stored;  // Before the topic, so that its subscribers find the names.
      finish_init();
    }
  } else {
    finish_init();
  }

  Topics& topics = use<Topics>();
  on_login_ = [this](const Value& user_info) { on_login(user_info); };
  on_logout_ = [this] { on_logout(); };
  topics.subscribe(topic::quarvel::LOGIN, on_login_);
  topics.subscribe(topic::quarvel::LOGOUT, on_logout_);
  use<BadgeAnns>().init();
}

// Each completion publishes, also that of a second init whose vendor request was out beside the first.
void Launcher::finish_init() {
  inited_ = true;
  use<Topics>().publish(topic::launcher::INITED, true);
}

void Launcher::on_login(const Value& user_info) {
  if (!user_info.is_table() || user_info["uid"].is_nil()) return;
  LazyKeyStore(sdk(), std::string(kLastServerKey)).set(to_text(user_info["server"].or_if_nil("")));
}

void Launcher::on_logout() { use<LauncherExt>().reset_last_server_data(); }

void Launcher::event(const Value& tag, const Value& detail) {
  const bool has_tag = !detail.is_nil();
  const Value body = map({{"tag", has_tag ? tag : Value("boot")},
                          {"uuid", use<Sysinfo>().idfa()},
                          {"timestamp", sdk().wall_time()},
                          {"detail", has_tag ? detail : tag},
                          {"envinfo", deep_copy(use<Stat>().env_info())}});
  use<HttpClient>().post(url_of(LAUNCHER_PATH::LOG), map({{"acceptable", CT_JSON}}), CT_JSON, body,
                         [this](const Value& response) {
                           if (response["status"] == 200 && response["body"]["code"] == kServiceSuccess)
                             return;
                           use<Log>().debug(kTag, "send event error", response);
                         });
}

void Launcher::get_vendors(Callback cb) {
  const Value form = map({{"product", use<Config>().get_config(config_key::PRODUCT)},
                          {"idfa", use<Sysinfo>().idfa()},
                          {"timestamp", sdk().wall_time()}});
  use<HttpClient>().post(url_of(LAUNCHER_PATH::PARTNER), map({{"acceptable", CT_JSON}}), CT_URLENCODED, form,
                         [this, cb = std::move(cb)](const Value& response) {
                           const Value body = response["body"];
                           if (response["status"] != 200 || body["code"] != kServiceSuccess) {
                             cb(false);
                             return;
                           }
                           const Value names = body["data"].is_table() ? body["data"] : list();
                           std::vector<std::string> texts;
                           for (const Value& name : names.items()) {
                             if (std::optional<std::string> text = read_key(name)) texts.push_back(*text);
                           }
                           if (!texts.empty())
                             LazyKeyStore(sdk(), std::string(kVendorsKey)).set(join(texts, ":"));
                           vendors_ = names;
                           cb(true, names);
                         });
}

std::optional<std::string> Launcher::get_full_channel() {
  const Value package = use<PackageInfo>().get_pkg_info();
  if (on_windows()) return to_text(package["accountCh"].or_if_nil(""));
  if (package["channel_id"].is_nil()) return std::nullopt;
  std::string channel = to_text(package["channel_id"]);
  const Value sub_channel = package["qk_sub_channel_id"];
  if (sub_channel.has_text()) {
    const bool is_listed = std::find(std::begin(kSubChannels), std::end(kSubChannels), sub_channel.text()) !=
                           std::end(kSubChannels);
    channel += concat(",", is_listed ? sub_channel.text() : "OTHERS");
  }
  return channel;
}

void Launcher::commit_succ_before_role(const Value& action, const Value& type, const Value& params) {
  if (!use<Gateway>().player_info().is_nil()) return;
  use<Log>().debug(kTag, "report ", action, " ", type);
  use<QualityLog>().commit_action_succ_main(action, type, params);
}

void Launcher::commit_fail_before_role(const Value& action, const Value& type, const Value& code,
                                       const Value& message, const Value& params) {
  if (!use<Gateway>().player_info().is_nil()) return;
  use<Log>().debug(kTag, "report ", action, " ", type);
  use<QualityLog>().commit_action_fail_main(action, type, code, message, params);
}

// A cache file is named after something from outside; only a plain name stays in its folder. A host that
// names no files folder gets no cache, since the name alone would reach the root of the disk.
std::optional<std::string> Launcher::cache_path(std::string_view name) {
  if (!Path::is_plain_name(name)) {
    use<Log>().warn(kTag, "refused the cache file name ", name);
    return std::nullopt;
  }
  FileSystem& files = use<FileSystem>();
  if (files.get_ext_file_dir().empty()) {
    use<Log>().warn(kTag, "no files folder for the cache file ", name);
    return std::nullopt;
  }
  return files.join({files.get_ext_file_dir(), std::string(name)});
}

void Launcher::describe(Exports& exports) {
  exports.constant("TRACE_EVENT", TRACE_EVENT);
  exports.constant("SHOW_TICKET_DETAIL_CODE",
                   map({{"ERR_GET_DETAIL", SHOW_TICKET_DETAIL_CODE::ERR_GET_DETAIL},
                        {"ERR_EMPTY_LIST", SHOW_TICKET_DETAIL_CODE::ERR_EMPTY_LIST},
                        {"ERR_NOT_RENDER_WITH_H5", SHOW_TICKET_DETAIL_CODE::ERR_NOT_RENDER_WITH_H5}}));
  exports.function("init", &Launcher::init);
  exports.function("event", &Launcher::event);
  exports.function("vendors", &Launcher::vendors);
  exports.function("get_vendors", &Launcher::get_vendors);
  exports.function("get_full_channel", &Launcher::get_full_channel);
  exports.function("ticket", &Launcher::ticket);
  exports.function("tickets", &Launcher::tickets);
  exports.function("detail", &Launcher::detail);
  exports.function("get_ticket_cache", &Launcher::get_ticket_cache);
  exports.function("ticket_detail", &Launcher::ticket_detail);
  exports.function("tickets_details", &Launcher::tickets_details);
  exports.function("ticket_detail_with_badge", &Launcher::ticket_detail_with_badge);
  exports.function("show_ticket_detail", &Launcher::show_ticket_detail);
  describe_server_list(exports);
}

}  // namespace vuvodez
