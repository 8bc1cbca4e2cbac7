#include "sandbox/backend/config_center_service.h"

#include "sandbox/crypto.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kSuccess = 2000000, kBadParameters = 4000000;
constexpr int kIncremental = 1;

Response answer(int code, std::string_view msg, const Value& data = {}) {
  return Response::json(map({{"state", map({{"code", code}, {"msg", msg}})}, {"data", data}}));
}

}  // namespace

void ConfigCenterService::install() {
  backend_.route(kRoute, [this](const Request& request) { return query(request); });
}

Value ConfigCenterService::record_of(std::string_view name, const Value& config, const Value& earlier) {
  return map({{"namespace", name},
              {"config", config},
              {"hash", to_hex(md5_digest(json::encode(config).value()))},
              {"version", earlier["version"].integer_or(0) + 1}});
}

Value ConfigCenterService::publish(std::string_view name, const Value& config) {
  const Value record = record_of(name, config, records_[name]);
  records_.set(name, record);
  return record;
}

Value ConfigCenterService::publish_for(std::string_view product_code, std::string_view name,
                                       const Value& config) {
  const std::string product = to_lower(product_code);
  if (!product_records_[product].is_table()) product_records_.set(product, map());
  const Value record = record_of(name, config, product_records_[product][name]);
  product_records_[product].set(name, record);
  return record;
}

Response ConfigCenterService::query(const Request& request) const {
  const Value data = request.json()["data"];
  if (!data["namespaceList"].is_list() || !data["exInfos"].is_map())
    return answer(kBadParameters, "bad request");

  Value records = list();
  const Value own = product_records_[to_lower(request.json()["client"]["env"].text_or(""))];
  for (const Value& held : data["namespaceList"].items()) {
    const std::string name = held["namespace"].text_or("");
    const Value record = own.is_table() && own.has(name) ? own[name] : records_[name];
    const bool is_current = record["hash"] == held["hash"] && record["version"] == held["version"];
    if (record.is_table() && !(is_current && data["type"] == kIncremental)) records.push(record);
  }
  return answer(kSuccess, "ok", map({{"configList", records}}));
}

}  // namespace vuvodez::sandbox
