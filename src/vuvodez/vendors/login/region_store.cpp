#include "vuvodez/vendors/login/region_store.h"

#include <utility>

#include "vuvodez/core/sdk.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

RegionStore::RegionStore(Sdk& sdk, std::string key, std::string_view log_tag)
    : sdk_(sdk), store_(sdk, std::move(key), {.is_json = true, .permanent = false}), log_tag_(log_tag) {}

std::string RegionStore::region_key() const {
  return to_lower(sdk_.use<Config>().get_config(config_key::REGION).text_or("unknown"));
}

Value RegionStore::get() {
  Value record = store_.get();
  if (!record.is_table()) return {};
  if (record["region"] == region_key()) return record;
  sdk_.use<Log>().warn(log_tag_, "stored login ignored, current region: ", region_key(),
                       ", stored region: ", record["region"]);
  return {};
}

void RegionStore::set(const Value& record) {
  const Value stored = shallow_copy(record);
  stored.set("region", region_key());
  store_.set(stored);
}

}  // namespace vuvodez
