// Thin clients of the maker's campaign services. None keeps state or checks its arguments: a missing one is
// left out of the request. Unless told otherwise a call answers as the server-API base does:
// cb(true, body), cb(false, code, message, body) or cb(false, status, "HTTP error").
#pragma once

#include <optional>

#include "vuvodez/core/module.h"
#include "vuvodez/libs/base_api.h"

namespace vuvodez {

// `game_adapter_ex`: reserving a server before it opens, under the account token.
class ServerReservations final : public Module {
 public:
  using Module::Module;
  void load() override;

  // params, such as {lbs_info}, go as they are. cb(true, the reservable servers, or nil).
  void get_reserve_server_list(const Value& params, Callback cb);
  // cb(true, {limit, reserved_servers}).
  void get_account_reserve_info(Callback cb);
  // params is {server_id}.
  void do_reserve_server(const Value& params, Callback cb);
  void cancel_reserve_server(const Value& params, Callback cb);

  void describe(Exports& exports) override;

 private:
  std::optional<ServerApi> api_;
};

// `vuvodez_stake`: lucky draws, under the player token.
class Stakes final : public Module {
 public:
  using Module::Module;
  void load() override;

  void get_stake_info(const Value& stake_id, Callback cb);
  void get_player_profile(const Value& stake_id, Callback cb);
  void get_result(const Value& stake_id, const Value& batch_id, const Value& reward_id,
                  const Value& last_page_index, Callback cb);
  // page 1 and count 10 unless given.
  void get_batch_list(const Value& stake_id, const Value& descending_order, const Value& page,
                      const Value& count, Callback cb);

  void describe(Exports& exports) override;

 private:
  std::optional<ServerApi> api_;
};

// `vuvodez_whorlex`: realtime counters, under the player token.
class RealtimeCounters final : public Module {
 public:
  using Module::Module;
  void load() override;

  void get_rt_counter(const Value& rtc_id, Callback cb);

  void describe(Exports& exports) override;

 private:
  std::optional<ServerApi> api_;
};

// `campaign_center`: the campaign centres of the counter service. Each answers cb(true, the list, [] when
// the reply has none) or cb(false, code, message).
class CampaignCenter final : public Module {
 public:
  using Module::Module;
  void load() override;

  void get_center_list(const Value& center_ids, Callback cb);
  void get_page_list(const Value& center_id, const Value& lang, Callback cb);

  void describe(Exports& exports) override;

 private:
  void post(std::string_view api, const Value& body, Callback cb) const;

  std::optional<ServerApi> api_;
};

}  // namespace vuvodez
