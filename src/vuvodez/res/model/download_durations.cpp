#include "vuvodez/res/model/download_durations.h"

namespace vuvodez {

namespace {
constexpr std::string_view kKey = "VUVODEZ_DOWNLOAD_INFO";
}  // namespace

Value& DownloadDurations::records() {
  if (!store_) {
    store_.emplace(sdk(), std::string(kKey), LazyKeyStoreOptions{.is_json = true, .permanent = false});
    const Value stored = store_->get();
    records_ = stored.is_map() ? stored : map();
  }
  return records_;
}

double DownloadDurations::get(std::string_view list_key) {
  return records()[list_key]["duration"].number_or(0);
}

void DownloadDurations::set(std::string_view list_key, double duration) {
  records().set(list_key, map({{"duration", duration}}));
  store_->set(records_);
}

void DownloadDurations::remove(std::string_view list_key) {
  if (!records().has(list_key)) return;
  records_.erase(list_key);
  store_->set(records_);
}

}  // namespace vuvodez
