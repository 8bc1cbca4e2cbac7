#include "vuvodez/gateway/config_query.h"

#include <utility>

#include "vuvodez/core/json.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/gateway/config_context.h"
#include "vuvodez/gateway/namespace_cache.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/libs/md5.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/versions.h"

namespace vuvodez {
namespace {

using namespace CONFIG_CENTER_ERROR_CODES;  // NOLINT

constexpr std::string_view kTag = "base#config_center";
constexpr int RSP_CODE_SUCC = 2000000;
constexpr int kIdsPerSecond = 1000;

Values read_reply(const Value& reply, std::string_view product) {
  const Value state = reply["state"];
  if (!state.truthy()) return {false, PARSE_DATA_FAIL, "response could not be parsed"};
  if (state["code"] != RSP_CODE_SUCC) {
    return {false, state["code"].or_else(SERVICE_ERROR), state["msg"].or_else(""), reply["data"]};
  }
  Value records = list();
  for (const Value& record : reply["data"]["configList"].items()) {
    if (!record["namespace"].is_text()) continue;
    record.set("product_code", product);
    records.push(record);
  }
  return {true, records};
}

}  // namespace

struct ConfigQuery::Exchange {
  std::vector<std::string> urls;
  Value headers;
  Value body;
  std::string product;
  Callback cb;
};

void ConfigQuery::send(const ConfigRequest& request, Callback cb) {
  const Value default_base = default_base_url();
  if (!default_base.has_text()) {
    use<HostCalls>().answer_later(std::move(cb), {false, NO_REQUEST_URL, "default base url is nil"});
    return;
  }
  const Value code =
      request.product_code.is_text() ? request.product_code : use<Config>().get_config(config_key::PRODUCT);
  const std::string product = to_lower(code.text());
  const Value text = json::encode(body(request, product));
  if (text.is_nil()) {
    use<Log>().error(kTag, "the query's extra information cannot be written as JSON");
    use<HostCalls>().answer_later(std::move(cb), {false, HTTP_REQUEST_FAIL, "request error"});
    return;
  }
  post(std::make_shared<Exchange>(Exchange{urls(default_base), headers(), text, product, std::move(cb)}), 0);
}

void ConfigQuery::post(const std::shared_ptr<const Exchange>& exchange, size_t url_index) {
  const Callback on_response = [this, exchange, url_index](const Value& response) {
    const Value status = response["status"];
    if (status == 200) {
      exchange->cb.apply(read_reply(json::decode_if_text(response["body"]), exchange->product));
      return;
    }
    use<Log>().warn(kTag, "query failed, status: ", status, ", url: ", exchange->urls[url_index]);
    if (url_index + 1 < exchange->urls.size()) return post(exchange, url_index + 1);
    exchange->cb(false, status.or_else(HTTP_REQUEST_FAIL), "request error");
  };
  const Value params = map({{"trace", true}, {"headers", shallow_copy(exchange->headers)}});
  use<HttpClient>().post(exchange->urls[url_index], params, CT_JSON, exchange->body, on_response);
}

Value ConfigQuery::env() { return env_override.or_else(use<Init>().env()); }

Value ConfigQuery::default_base_url() {
  if (url_base_override.has_text()) return url_base_override;
  if (use<Config>().is_multi_region()) return use<CdnConfig>().get_current_cdn_config()["config_center"];
  return env() == ENV::RELEASE ? settings().config_center_url : settings().config_center_debug_url;
}

std::vector<std::string> ConfigQuery::urls(const Value& default_base) const {
  std::vector<std::string> urls = texts_of(prioritized_base_urls);
  urls.push_back(default_base.text());
  for (std::string& url : urls) {
    url += concat("/client/", kService, "?ver=1.3&df=json&gt=ng&cver=", CODE_VERSION, "&os=", name_of(os()));
  }
  return urls;
}

Value ConfigQuery::headers() {
  const Value pkg_info = use<PackageInfo>().get_pkg_info();
  Value headers = map({{"did", use<Md5>().sumhexa(use<Sysinfo>().pzdid().text())},
                       {"gid", pkg_info["game_id"]},
                       {"gver", pkg_info["versions"]["app_version_name"]},
                       {"os", pkg_info["os"]},
                       {"ch", ""},
                       {"cver", CODE_VERSION}});
  headers.update(pkg_info["versions"]);
  return headers;
}

Value ConfigQuery::body(const ConfigRequest& request, std::string_view product) {
  Value namespaces = list();
  for (const std::string& name : request.names) {
    const Value cached = use<NamespaceCache>().find(name);
    namespaces.push(map({{"namespace", to_lower(name)},
                         {"hash", cached["hash"].or_else("")},
                         {"version", cached["version"].or_else(kNoConfigVersion)}}));
  }
  ConfigContext& context = use<ConfigContext>();
  return map({
      {"id", next_id()},
      {"data",
       map({{"type", request.update_type}, {"namespaceList", namespaces}, {"exInfos", context.ex_infos()}})},
      {"client", map({{"contextInfo", context.context()},
                      {"appId", use<PackageMeta>().get_game_id()},
                      {"env", product},
                      {"os", use<Config>().get_config("os")},
                      {"ve", CODE_VERSION}})},
  });
}

int64_t ConfigQuery::next_id() {
  last_id_ = last_id_ ? *last_id_ + 1 : sdk().wall_time() * kIdsPerSecond + sdk().random(1, kIdsPerSecond);
  return *last_id_;
}

}  // namespace vuvodez
