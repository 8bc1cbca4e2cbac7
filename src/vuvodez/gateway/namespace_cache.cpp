#include "vuvodez/gateway/namespace_cache.h"

#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#config_center";

double version_of(const Value& record) { return record["version"].number_or(kNoConfigVersion); }

}  // namespace

const Value& NamespaceCache::records() {
  if (held_.is_read()) return records_;
  const std::optional<Value> stored = store_.load();
  if (!stored) {
    if (records_.is_nil()) records_ = map();
    return records_;
  }
  records_ = stored->is_map() ? *stored : map();
  const auto erase = [this](const std::string& name) { records_.erase(name); };
  const auto set = [this](const std::string& name, const Value& record) { records_.set(name, record); };
  if (held_.join(erase, set)) save();
  return records_;
}

void NamespaceCache::put(const std::string& name, const Value& record) {
  records_.set(name, record);
  held_.put(name, record);
}

Value NamespaceCache::find(std::string_view name) {
  const Value record = records()[name];
  return record.is_table() ? record : Value();
}

std::string NamespaceCache::product() {
  for (const Value& record : records().items()) {
    if (record.has("product_code")) return to_lower(record["product_code"].text());
  }
  return "";
}

NamespaceCache::Change NamespaceCache::compare(const Value& cached, const Value& fetched) const {
  if (cached.is_nil()) return Change::kContent;
  const Value cached_product = cached["product_code"], product = fetched["product_code"];
  if (cached_product.has_text() && product.has_text() && cached_product != product) {
    use<Log>().warn(kTag, "the cached ", fetched["namespace"], " is of product ", cached_product, ", not ",
                    product);
    return Change::kContent;
  }
  const double held = version_of(cached), offered = version_of(fetched);
  const bool has_other_content = cached["hash"] != fetched["hash"];
  if (held < offered || held == kNoConfigVersion || fetched["test"].is_true()) {
    return has_other_content ? Change::kContent : Change::kVersion;
  }
  return held == offered && has_other_content ? Change::kContent : Change::kNone;
}

std::vector<Value> NamespaceCache::merge(const Value& fetched) {
  std::vector<Value> changed;
  bool must_save = false;
  for (const Value& record : fetched.items()) {
    const std::string name = record["namespace"].text();
    const Value cached = find(name);
    const Change change = compare(cached, record);
    if (change == Change::kVersion) cached.set("version", record["version"]);
    if (change == Change::kContent) {
      put(name, record);
      changed.push_back(record);
    }
    must_save = must_save || change != Change::kNone;
  }
  if (must_save) save();
  return changed;
}

void NamespaceCache::drop(const std::optional<std::string>& name) {
  if (name) {
    records();
    put(*name, {});
  } else {
    records_ = map();
    held_.known();
  }
  save();
}

void NamespaceCache::save() {
  if (!held_.is_read()) return;
  store_.set(records_);
  store_.save();
}

}  // namespace vuvodez
