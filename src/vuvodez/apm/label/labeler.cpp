#include "vuvodez/apm/label/labeler.h"

#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/stats/self_stats.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "apm_labeler";
constexpr int kBadRequest = 400;

}  // namespace

void Labeler::init() {
  if (is_inited_) return;
  is_inited_ = true;
  Sysinfo& sysinfo = use<Sysinfo>();
  labels_.set("app_name", sysinfo.app_name());
  labels_.set("pzdid", sysinfo.pzdid());
  const Value product = use<Config>().get_config(config_key::PRODUCT);
  labels_.set("env", product.has_text() ? product : Value("default"));
  labels_.set("collect_interval", use<Configurator>().get(CATEGORY_STATS, "collect_interval", 60));
  // TODO(apm): the device, app, session and game labels, and the labels that games add.
  request_token();
  loop_refresh_token();
}

Value Labeler::get_resource() const {
  const Value resource = map();
  resource.update(labels_);
  if (!token_.empty()) resource.set("token", token_);
  return resource;
}

// TODO(apm): the per-record attributes (login state, scene, position).
Value Labeler::get_attributes() const { return map(); }

void Labeler::loop_refresh_token() {
  const Value interval = use<Configurator>().get(CATEGORY_LABELER, "normal_refresh_token_interval", 21600);
  use<Timer>().once(Seconds(interval.number_or(21600)), [this] {
    loop_refresh_token();
    use<Log>().debug(kTag, "loop_refresh_token ...");
    request_token();
  });
}

void Labeler::request_token() {
  const Value server = use<Configurator>().get_ingester_server();
  if (!server.has_text()) return use<Log>().error(kTag, "no ingester server is configured");
  const Value app_name = labels_["app_name"];
  const Value pzdid = labels_["pzdid"];
  if (!app_name.has_text() || !pzdid.has_text()) return;
  const Value body = map({{"app_name", app_name}, {"pzdid", pzdid}});
  Configurator& config = use<Configurator>();
  const Value params = map({{"timeout", config.get(CATEGORY_LABELER, "http_post_timeout", 10)}});
  use<HttpClient>().post(concat(server.text(), "/v1/token"), params, CT_JSON,
                         json::encode(body).value_or("{}"), [this](const Value& response) {
                           Log& log = use<Log>();
                           if (response.is_nil()) return use<SelfStats>().add("failure_get_token", 1);
                           const Value status = response["status"];
                           log.debug(kTag, "get_token status:", status);
                           if (status == 200) {
                             token_ = to_text(response["body"]);
                             return;
                           }
                           log.error(kTag, "get_token err ", ",status:", status, " body:", response["body"]);
                           use<SelfStats>().add("failure_get_token", 1);
                           token_.clear();
                           if (status == kBadRequest) return;
                           const Value retry = use<Configurator>().get(CATEGORY_LABELER,
                                                                       "abnormal_refresh_token_interval", 60);
                           use<Timer>().once(Seconds(retry.number_or(60)), [this] {
                             use<Log>().debug(kTag, " retry to get token");
                             request_token();
                           });
                         });
}

void Labeler::describe(Exports& exports) {
  exports.function("get_resource", &Labeler::get_resource);
  exports.function("get_attributes", &Labeler::get_attributes);
}

}  // namespace vuvodez
