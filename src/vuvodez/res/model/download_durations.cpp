#include "vuvodez/res/model/download_durations.h"

#include "vuvodez/runtime/log.h"

namespace vuvodez {

namespace {
constexpr std::string_view kKey = "VUVODEZ_DOWNLOAD_INFO";
constexpr std::string_view kTag = "base#download_durations";
}  // namespace

std::optional<Value> DownloadDurations::records() {
  if (records_) return records_;
  if (!store_)
    store_.emplace(sdk(), std::string(kKey), LazyKeyStoreOptions{.is_json = true, .permanent = false});
  const std::optional<Value> stored = store_->load();
  if (!stored) return std::nullopt;
  records_ = stored->is_map() ? *stored : map();
  return records_;
}

double DownloadDurations::get(std::string_view list_key) {
  const std::optional<Value> stored = records();
  return stored ? (*stored)[list_key]["duration"].number_or(0) : 0;
}

void DownloadDurations::set(std::string_view list_key, double duration) {
  const std::optional<Value> stored = records();
  if (!stored)
    return use<Log>().warn(kTag, "the stored durations cannot be read; ", list_key, "'s is not kept");
  stored->set(list_key, map({{"duration", duration}}));
  store_->set(*stored);
}

void DownloadDurations::remove(std::string_view list_key) {
  const std::optional<Value> stored = records();
  if (!stored || !stored->has(list_key)) return;
  stored->erase(list_key);
  store_->set(*stored);
}

}  // namespace vuvodez
