#include "vuvodez/cloud_game/biz_strategy/cloud_biz_strategy.h"

#include "vuvodez/cloud_game/biz_strategy/cloud_game_res_biz.h"
#include "vuvodez/cloud_game/biz_strategy/cloud_pkg_res_biz.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/core/exports.h"

namespace vuvodez {

BizStrategy* CloudBizStrategy::get_biz_strategy() {
  if (selected_) return selected_;
  // The on-demand resources of iOS download the same game resources, and share their strategy.
  const std::string& type = use<CloudConfig>().ResourceType;
  if (type == RESOURCE_TYPE::GAME_RES || type == RESOURCE_TYPE::ODR) {
    selected_ = &use<CloudGameResBiz>();
    selected_path_ = "cloud_game.biz_strategy.cloud_game_res_biz";
  } else if (type == RESOURCE_TYPE::PACKAGE) {
    selected_ = &use<CloudPkgResBiz>();
    selected_path_ = "cloud_game.biz_strategy.cloud_pkg_res_biz";
  } else {
    return nullptr;
  }
  selected_->init();
  return selected_;
}

void CloudBizStrategy::dispatch_download_biz_state(const Value& download_biz_state,
                                                   const Value& download_state_info) {
  if (BizStrategy* strategy = get_biz_strategy())
    strategy->handle_download_biz_state_change(download_biz_state, download_state_info);
}

void CloudBizStrategy::dispatch_connect_biz_state(const Value& connect_biz_state) {
  if (BizStrategy* strategy = get_biz_strategy())
    strategy->handle_connect_biz_state_change(connect_biz_state);
}

void CloudBizStrategy::start_game_activity() {
  if (BizStrategy* strategy = get_biz_strategy()) strategy->start_game_activity();
}

void CloudBizStrategy::open_full_download() {
  if (BizStrategy* strategy = get_biz_strategy()) strategy->open_full_download();
}

double CloudBizStrategy::download_complete_future_time_sec() {
  BizStrategy* strategy = get_biz_strategy();
  return strategy ? strategy->download_complete_future_time_sec() : -1;
}

bool CloudBizStrategy::if_need_refresh_remain_time_when_download_complete() {
  const std::string& type = use<CloudConfig>().ResourceType;
  return type == RESOURCE_TYPE::GAME_RES || type == RESOURCE_TYPE::ODR;
}

void CloudBizStrategy::describe(Exports& exports) {
  // The strategy module by its path; nil for a type without a strategy.
  exports.function("get_biz_strategy",
                   [this] { return get_biz_strategy() ? Value(selected_path_) : Value(); });
  exports.function("dispatch_download_biz_state", &CloudBizStrategy::dispatch_download_biz_state);
  exports.function("dispatch_connect_biz_state", &CloudBizStrategy::dispatch_connect_biz_state);
  exports.function("start_game_activity", &CloudBizStrategy::start_game_activity);
  exports.function("open_full_download", &CloudBizStrategy::open_full_download);
  exports.function("download_complete_future_time_sec", &CloudBizStrategy::download_complete_future_time_sec);
  exports.function("if_need_refresh_remain_time_when_download_complete",
                   &CloudBizStrategy::if_need_refresh_remain_time_when_download_complete);
}

}  // namespace vuvodez
