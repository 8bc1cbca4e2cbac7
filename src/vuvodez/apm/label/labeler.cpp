#include "vuvodez/apm/label/labeler.h"

#include <algorithm>
#include <array>
#include <vector>

#include "vuvodez/apm/common/global.h"
#include "vuvodez/apm/common/math_utils.h"
#include "vuvodez/apm/common/utils.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/stats/self_stats.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/topic_names.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "apm_label";
constexpr int kBadRequest = 400;
constexpr int kOk = 200;

constexpr std::array<std::string_view, 45> built_in_label_keys = {"os",
                                                                  "os_ver",
                                                                  "device",
                                                                  "app_name",
                                                                  "app_ver",
                                                                  "vuvodez_ver",
                                                                  "apmsdk_ver",
                                                                  "game_ver",
                                                                  kScriptVersionLabel,
                                                                  "kesgames_ver",
                                                                  "network",
                                                                  "device_id_type",
                                                                  "device_id",
                                                                  "oaid",
                                                                  "pzdid",
                                                                  "game_id",
                                                                  "channel_id",
                                                                  "sub_channel_id",
                                                                  "country",
                                                                  "env",
                                                                  "is_login",
                                                                  "collect_interval",
                                                                  "cpu_model",
                                                                  "uid",
                                                                  "game_server",
                                                                  "session_id",
                                                                  "cpu_score",
                                                                  "gpu_score",
                                                                  "scene",
                                                                  "pos_x",
                                                                  "pos_y",
                                                                  "pos_z",
                                                                  "res",
                                                                  "lang_script",
                                                                  "publish_area",
                                                                  "skyrel",
                                                                  "time_zone",
                                                                  "language",
                                                                  "game_lang",
                                                                  "storage_size",
                                                                  "uuid",
                                                                  "hw_machine",
                                                                  "ch_sub_ch",
                                                                  "cloud_game_mode",
                                                                  "cloud_game_runmode"};

constexpr std::string_view kNetworkNames[] = {"default", "unknown", "wifi", "2G", "3G", "4G", "5G"};

Value network_name(const Value& code) {
  const int64_t index = code.integer_or(-1);
  if (index < 0 || index >= static_cast<int64_t>(std::size(kNetworkNames))) return "";
  return kNetworkNames[index];
}

}  // namespace

void Labeler::load() { failure_get_token_ = use<SelfStats>().new_counter("failure_get_token", true); }

bool Labeler::is_custom_key_valid(const Value& key) {
  if (!key.has_text()) return false;
  return std::find(built_in_label_keys.begin(), built_in_label_keys.end(), key.text()) ==
         built_in_label_keys.end();
}

std::string Labeler::custom_key(std::string_view key) const {
  return namespace_.empty() ? std::string(key) : concat(namespace_, "_", key);
}

Value Labeler::init_labels() {
  Sysinfo& sysinfo = use<Sysinfo>();
  const Value package = use<PackageInfo>().get_pkg_info();
  const Value versions = package["versions"];
  const Value device = use<Stat>().dev_info();
  const Value interval = use<Configurator>().get(CATEGORY_STATS, "collect_interval", 60);
  const Value product = use<Config>().get_config(config_key::PRODUCT);
  const auto text = [](const Value& value) { return value.is_nil() ? Value("") : Value(to_text(value)); };
  const Value labels = map({
      {"os", text(package["os"])},
      {"os_ver", text(sysinfo.os_version())},
      {"device", concat(to_text(sysinfo.brand().or_else("")), " ", to_text(sysinfo.model().or_else("")))},
      {"app_name", text(sysinfo.app_name())},
      {"app_ver", text(sysinfo.app_version_name())},
      {"vuvodez_ver", text(use<PackageMeta>().get_sdk_version_name("VUVODEZ"))},
      {"apmsdk_ver", APM_VERSION},
      {"game_ver", text(versions["game_version"])},
      {kScriptVersionLabel, text(versions["code_version"])},
      {"kesgames_ver", text(versions["kesgames_version"])},
      {"network", network_name(sysinfo.network_current_state())},
      {"device_id", text(device["deviceId"])},
      {"device_id_type", text(device["deviceIdType"])},
      {"pzdid", text(sysinfo.pzdid())},
      {"game_id", text(use<PackageMeta>().get_game_id())},
      {"channel_id", text(sysinfo.qk_channel_id())},
      {"sub_channel_id", text(package["qk_sub_channel_id"])},
      {"is_login", "0"},
      {"collect_interval", is_period(interval.number_or(0)) ? interval : Value(60)},
      {"cpu_model", text(sysinfo.get_cpu_model())},
      {"pkg_name", text(sysinfo.package_name())},
      {"res", text(device["res"])},
      {"lang_script", text(device["langScript"])},
      {"publish_area", text(device["publishArea"])},
      {"skyrel", text(device["skyrel"])},
      {"uuid", text(device["uuid"])},
  });
  const auto optional = [&](std::string_view key, const Value& value) {
    if (!value.is_nil() && !(value.is_text() && value.text().empty())) labels.set(key, to_text(value));
  };
  optional("country", sysinfo.country());
  if (product.has_text()) labels.set("env", product);
  optional("time_zone", device["time_zone"]);
  optional("language", device["language"]);
  optional("storage_size", device["totalSize"]);
  optional("cloud_game_mode", package["cloud_game_mode"]);
  optional("cloud_game_runmode", package["cloud_game_runmode"]);
  optional("hw_machine", device["hw_machine"]);
  optional("game_lang", package["game_lang"]);
  optional("oaid", package["oaid"]);
  return labels;
}

void Labeler::init() {
  if (is_inited_) return;
  is_inited_ = true;
  const Value fresh = init_labels();
  // An absent package game version keeps the one that the game set, of whatever kind.
  if (fresh["game_ver"] == "" && !labels_["game_ver"].is_nil()) fresh.erase("game_ver");
  use<ApmUtils>().merge_table(labels_, fresh, true);
  subscribe_topics();
  ask_device_score();
  loop_refresh_token();
  use<Log>().debug(kTag, "Labeler initialized.");
}

void Labeler::subscribe_topics() {
  Topics& topics = use<Topics>();
  topics.subscribe(topic::quarvel::SET_PLAYER_INFO, [this](const Value& role) {
    labels_.set("uid", role["player_id"].is_nil() ? Value() : Value(to_text(role["player_id"])));
    labels_.set("account", role["uid"]);
    labels_.set("game_server", role["server_id"]);
    labels_.set("session_id", use<PackageInfo>().get_pkg_info()["sdk_trace_id"]);
    labels_.set("is_login", "1");
    is_login_ = true;
    use<Log>().debug(kTag, "Got player info");
  });
  topics.subscribe(topic::quarvel::PLAYER_OFFLINE, [this](Args) {
    labels_.erase("uid");
    labels_.erase("game_server");
    labels_.set("is_login", "0");
    is_login_ = false;
    use<Log>().debug(kTag, "logout player info");
  });
  topics.subscribe(topic::quarvel::LOGOUT, [this](Args) {
    labels_.set("is_login", "0");
    is_login_ = false;
  });
  topics.subscribe(topic::quarvel::NETWORK_STATE_CHANGE, [this](Args) {
    labels_.set("network", network_name(use<Sysinfo>().network_current_state()));
    request_token();
  });
}

void Labeler::ask_device_score() {
  use<Profile>().get_device_score([this](bool ok, const Value& score) {
    if (!ok || !score.is_table()) return use<Log>().error(kTag, "dorix_modules get cpu_score fail");
    labels_.set("cpu_score", score["cpu"]);
    labels_.set("gpu_score", score["gpu"]);
  });
}

void Labeler::set_namespace(const Value& name_space) {
  if (!name_space.is_text() || !is_metric_name_valid(name_space.text())) return;
  namespace_ = name_space.text().substr(0, kMaxNamespaceBytes);
}

void Labeler::set_login_func(const Value& func) {
  if (!func.is_callback()) return;
  use<Topics>().subscribe(topic::quarvel::SET_PLAYER_INFO, [this, func = func.callback()](Args) {
    use<Log>().debug(kTag, "login detected");
    use<ApmUtils>().exec(func);
  });
}

void Labeler::set_logout_func(const Value& func) {
  if (!func.is_callback()) return;
  use<Topics>().subscribe(topic::quarvel::LOGOUT, [this, func = func.callback()](Args) {
    use<Log>().debug(kTag, "logout detected");
    use<ApmUtils>().exec(func);
  });
}

void Labeler::set_static_label(const Value& key, const Value& value) {
  // A table has no text but its address, and is left out as nothing is.
  if (!is_custom_key_valid(key) || value.is_nil() || !has_id_text(value)) return;
  labels_.set(custom_key(key.text()), to_text(value));
}

void Labeler::add_dynamic_label(const Value& key, const Value& func, const Value& args) {
  if (!func.is_callback() || !is_custom_key_valid(key)) return;
  attribute_funcs_[custom_key(key.text())] = {func.callback(), args.is_table() ? args : list()};
}

void Labeler::del_dynamic_label(const Value& key) {
  if (!is_custom_key_valid(key)) return;
  if (const auto found = attribute_funcs_.find(custom_key(key.text())); found != attribute_funcs_.end()) {
    attribute_funcs_.erase(found);
  }
}

void Labeler::set_scene_func(const Value& func) {
  if (func.is_callback()) attribute_funcs_["scene"] = {func.callback(), {}};
}

void Labeler::set_position_func(const Value& func) {
  if (func.is_callback()) position_func_ = func.callback();
}

Value Labeler::get_resource(const Value& key) const {
  if (key.is_nil()) return labels_;
  return labels_.get(key);
}

Value Labeler::get_attributes() {
  ApmUtils& utils = use<ApmUtils>();
  const Value attributes = map();
  // A function that makes a record (an event, a cloud log) asks for the attributes again: that record gets
  // none, where each would ask again without end.
  if (is_reading_attributes_) return attributes;
  is_reading_attributes_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{is_reading_attributes_};
  // A function may add, replace or remove entries while it runs: walk the keys held now, skip those gone,
  // and call a copy of the entry, whose arguments the failure line still reads after its function ran.
  std::vector<std::string> keys;
  keys.reserve(attribute_funcs_.size());
  for (const auto& [key, entry] : attribute_funcs_) keys.push_back(key);
  for (const std::string& key : keys) {
    const auto found = attribute_funcs_.find(key);
    if (found == attribute_funcs_.end()) continue;
    const AttributeFunc entry = found->second;
    // The scene takes no arguments; a dynamic label gets its list spread, or the empty list itself.
    const Value result = utils.exec(entry.func, entry.args)[0];
    if (!result.is_nil() && has_id_text(result)) attributes.set(key, to_text(result));
  }
  if (!position_func_) return attributes;
  const Values position = utils.exec(position_func_);
  constexpr std::string_view kAxes[] = {"pos_x", "pos_y", "pos_z"};
  for (size_t i = 0; i < std::size(kAxes); ++i) attributes.set(kAxes[i], position[i]);
  return attributes;
}

Value Labeler::minimise_resource(const Value& res) {
  if (!res.is_map() || res.empty()) return res;
  Configurator& config = use<Configurator>();
  if (!config.get(CATEGORY_LOG, "enable_minimised_log_labels").is_true()) return res;
  if (is_first_minimisation_) {
    is_first_minimisation_ = false;
    return res;
  }
  const Value whitelist = config.get(CATEGORY_LOG, "whitelist_labels");
  if (!whitelist.is_list() || whitelist.empty()) return res;
  const Value minimised = map();
  for (const Value& key : whitelist.items()) {
    // Labels are keyed by text; any other entry of the list names none of them.
    if (key.is_text()) minimised.put(key, res.get(key));
  }
  minimised.set("env", res["env"]);
  return minimised;
}

Seconds Labeler::token_interval(std::string_view key, double fallback) {
  const Value interval = use<Configurator>().get(CATEGORY_LABELER, key, fallback);
  const double seconds = interval.number_or(0);
  if (is_period(seconds)) return Seconds(seconds);
  use<Log>().error(kTag, "invalid labeler.", key, ": ", interval, ", ", fallback, " seconds stand");
  return Seconds(fallback);
}

// One request now and the next pass after the normal interval, whatever the outcome.
void Labeler::loop_refresh_token() {
  use<Timer>().once(token_interval("normal_refresh_token_interval", 21600), [this] { loop_refresh_token(); });
  use<Log>().debug(kTag, "loop_refresh_token ...");
  request_token();
}

void Labeler::request_token() {
  Log& log = use<Log>();
  const Value server = use<Configurator>().get_ingester_server();
  if (!server.has_text()) return log.error(kTag, "cannot get ingester_server from conf");
  const Value app_name = labels_["app_name"];
  const Value pzdid = labels_["pzdid"];
  if (!app_name.has_text() || !pzdid.has_text())
    return log.error(kTag, "app_name or pzdid is empty, unexpected! ");
  const Value body = map({{"app_name", app_name}, {"pzdid", pzdid}});
  Configurator& config = use<Configurator>();
  // The token is the reply's body as it came, whatever content type the ingester gives it.
  const Value params =
      map({{"timeout", config.get(CATEGORY_LABELER, "http_post_timeout", 10)}, {"raw_body", true}});
  use<HttpClient>().post(concat(server.text(), "/v1/token"), params, CT_JSON,
                         json::encode(body).value_or("{}"), [this](const Value& response) {
                           if (response.is_nil()) {
                             if (failure_get_token_) failure_get_token_->inc();
                             return;
                           }
                           Log& log = use<Log>();
                           const Value status = response["status"];
                           log.debug(kTag, "get_token status:", status);
                           // A body that is no text (the security layer's record of a reply it could
                           // not read) is no token.
                           if (status == kOk) return labels_.set("token", response["body"].text_or(""));
                           log.error(kTag, "get_token err ", ",status:", status, " body:", response["body"]);
                           if (failure_get_token_) failure_get_token_->inc();
                           labels_.erase("token");
                           if (status == kBadRequest) return;
                           use<Timer>().once(token_interval("abnormal_refresh_token_interval", 60), [this] {
                             use<Log>().debug(kTag, " retry refresh_token ...");
                             request_token();
                           });
                         });
}

void Labeler::describe(Exports& exports) {
  exports.function("init", &Labeler::init);
  exports.function("set_namespace", &Labeler::set_namespace);
  exports.function("set_quality_level", &Labeler::set_quality_level);
  exports.function("set_device_level", &Labeler::set_device_level);
  exports.function("set_game_version", &Labeler::set_game_version);
  exports.function("set_login_type", &Labeler::set_login_type);
  exports.function("set_login_ret", &Labeler::set_login_ret);
  exports.function("set_login_func", &Labeler::set_login_func);
  exports.function("set_logout_func", &Labeler::set_logout_func);
  exports.function("set_static_label", &Labeler::set_static_label);
  exports.function("add_dynamic_label", [this](const Value& key, const Value& func, Args args) {
    add_dynamic_label(key, func, Value(std::vector<Value>(args.begin(), args.end())));
  });
  exports.function("del_dynamic_label", &Labeler::del_dynamic_label);
  exports.function("set_scene_func", &Labeler::set_scene_func);
  exports.function("set_position_func", &Labeler::set_position_func);
  exports.function("get_resource", [this](const Value& key) { return get_resource(key); });
  exports.function("get_attributes", &Labeler::get_attributes);
  exports.function("minimise_resource", &Labeler::minimise_resource);
}

}  // namespace vuvodez
