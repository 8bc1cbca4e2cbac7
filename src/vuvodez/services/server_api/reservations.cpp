#include "vuvodez/services/server_api/reservations.h"

#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/services/replies.h"

namespace vuvodez {
namespace {

constexpr ServerApiOptions kAsAccount{.use_mivo_token = true};
constexpr ServerApiOptions kAsPlayer{.use_tiklo_token = true};

}  // namespace

void ServerReservations::load() { api_.emplace(sdk(), "game-adapter"); }

void ServerReservations::get_reserve_server_list(const Value& params, Callback cb) {
  api_->post("/reserve_server/get_reserve_server_list", {}, table_or_empty(params), kAsAccount,
             with_path(std::move(cb), "data", "reserve_server_list"));
}

void ServerReservations::get_account_reserve_info(Callback cb) {
  api_->post("/reserve_server/get_account_reserve_info", {}, map(), kAsAccount,
             with_field(std::move(cb), "data"));
}

void ServerReservations::do_reserve_server(const Value& params, Callback cb) {
  api_->post("/reserve_server/do_reserve_server", {}, params, kAsAccount, cb);
}

void ServerReservations::cancel_reserve_server(const Value& params, Callback cb) {
  api_->post("/reserve_server/cancel_reserve_server", {}, params, kAsAccount, cb);
}

void ServerReservations::describe(Exports& exports) {
  exports.function("get_reserve_server_list", &ServerReservations::get_reserve_server_list);
  exports.function("get_account_reserve_info", &ServerReservations::get_account_reserve_info);
  exports.function("do_reserve_server", &ServerReservations::do_reserve_server);
  exports.function("cancel_reserve_server", &ServerReservations::cancel_reserve_server);
}

void Stakes::load() { api_.emplace(sdk(), "stake"); }

void Stakes::get_stake_info(const Value& stake_id, Callback cb) {
  api_->post("/register/stake_info", {}, map({{"stake_id", stake_id}}), kAsPlayer, cb);
}

void Stakes::get_player_profile(const Value& stake_id, Callback cb) {
  api_->post("/draw/player_profile", {}, map({{"stake_id", stake_id}}), kAsPlayer, cb);
}

void Stakes::get_result(const Value& stake_id, const Value& batch_id, const Value& reward_id,
                        const Value& last_page_index, Callback cb) {
  const Value query = map({{"stake_id", stake_id},
                           {"batch_id", batch_id},
                           {"reward_id", reward_id},
                           {"last_page_index", last_page_index}});
  api_->get("/draw/get_result", {}, query, kAsPlayer, cb);
}

void Stakes::get_batch_list(const Value& stake_id, const Value& descending_order, const Value& page,
                            const Value& count, Callback cb) {
  constexpr int kFirstPage = 1, kPageSize = 10;
  const Value body = map({{"stake_id", stake_id},
                          {"descending_order", descending_order},
                          {"page", page.or_if_nil(kFirstPage)},
                          {"count", count.or_if_nil(kPageSize)}});
  api_->post("/register/get_batch_list", {}, body, kAsPlayer, cb);
}

void Stakes::describe(Exports& exports) {
  exports.function("get_stake_info", &Stakes::get_stake_info);
  exports.function("get_player_profile", &Stakes::get_player_profile);
  exports.function("get_result", &Stakes::get_result);
  exports.function("get_batch_list", &Stakes::get_batch_list);
}

void RealtimeCounters::load() { api_.emplace(sdk(), "whorlex"); }

void RealtimeCounters::get_rt_counter(const Value& rtc_id, Callback cb) {
  api_->post("/client_api/get_rt_counter", {}, map({{"rtc_id", rtc_id}}), kAsPlayer, cb);
}

void RealtimeCounters::describe(Exports& exports) {
  exports.function("get_rt_counter", &RealtimeCounters::get_rt_counter);
}

void CampaignCenter::load() { api_.emplace(sdk(), "whorlex"); }

void CampaignCenter::get_center_list(const Value& center_ids, Callback cb) {
  // No list, or an empty one, goes out as {}, as the service expects of every empty table.
  const Value ids = center_ids.is_nil() || (center_ids.is_table() && center_ids.empty()) ? map() : center_ids;
  post("/client_api/campaign_center/center/list", map({{"center_ids", ids}}), std::move(cb));
}

void CampaignCenter::get_page_list(const Value& center_id, const Value& lang, Callback cb) {
  post("/client_api/campaign_center/page/list", map({{"center_id", center_id}, {"lang", lang}}),
       std::move(cb));
}

void CampaignCenter::post(std::string_view api, const Value& body, Callback cb) const {
  api_->post(api, {}, body, kAsPlayer, [cb = std::move(cb)](Args answer) {
    if (!answer[0].truthy()) {
      cb(false, answer[1], answer[2]);
      return;
    }
    const Value found = answer[1]["data"]["list"];
    cb(true, found.is_nil() ? list() : found);
  });
}

void CampaignCenter::describe(Exports& exports) {
  exports.function("get_center_list", &CampaignCenter::get_center_list);
  exports.function("get_page_list", &CampaignCenter::get_page_list);
}

}  // namespace vuvodez
