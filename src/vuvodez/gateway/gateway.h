// The gateway client, `vuvodez_quarvel`: the main road of a game from start-up to payment.
//
//   init -> "quarvel_inited" -> acquire_token -> login_with_token -> set_player_info -> pay
//
// Results reach the listeners that the game gave to `init` (listeners.h). An argument of the wrong kind is an
// Error. The side roads are exported under the same name by ServerLists, UuidLogin, AccessChecks,
// AccountBinding and LegacyLogin.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class LazyKeyStore;

class Gateway final : public Module {
 public:
  // The code of a failed authorisation for which the vendor gave none.
  static constexpr int VENDOR_LOGIN_ERROR = -1;

  explicit Gateway(Sdk& sdk);
  void load() override;

  // --- Start-up ---

  // `opts` maps vendor keys to their options, or is "auto", or nil. The outcome is the topic
  // "quarvel_inited": (true) or (false, code, message). After a failure it may be called again.
  void init(const Value& opts, const Value& listeners);
  bool is_inited() const;
  void set_listener(const Value& listeners);
  // The table last given, itself and not a copy.
  Value get_listener() const;
  Value get_global_cdn_config() const;

  // cb(true) or cb(false, status, body). A failed request is retried with a doubling wait, from 1 s.
  void sync_server_time(Callback cb = {}, std::optional<int64_t> retry_times = {},
                        std::optional<Seconds> retry_interval = {});

  // --- The account ---

  // (vendor_name, region): "guest", a vendor key, or nil, "" or "auto" for the package's own account vendor.
  // The region defaults to the product code. The result goes to the acquire listener.
  Hookable<void(const Value&, const Value&)> acquire_token;
  // `ext` goes to the vendor's `login`; its `override_acquire_listener` hears the result instead of the game.
  void _acquire_token_global(const Value& vendor_name, const Value& region, const Value& ext);
  // For a vendor result obtained elsewhere; nothing is stored. cb(true, token, reply) or cb(false, status,
  // reply).
  void request_quarvel_acquire(const Value& region, const Value& outsource, const Value& token,
                               const Value& cb);
  // (manual): exactly true keeps the logout listener silent, unless a vendor reports the logout.
  Hookable<void(const Value&)> logout;
  // The game's wish to leave, confirmed by the last vendor if it has an exit flow. The argument is not used.
  Hookable<void(const Value&)> exit;

  // (vendor_name). Both only log an error while nobody is logged in.
  Hookable<void(const Value&)> open_user_center;
  void open_userinfo_completion(const Value& vendor_name, Callback cb);

  // A deep copy of the session; empty while nobody is logged in.
  Value user_info() const;
  void async_user_info(const Callback& cb) const;
  void set_user_info(const Value& record);
  // Ends the session; the stored entries stay.
  void offline();
  // Ends the session and removes the role.
  void clear_user_info();
  bool is_sorcel_guest() const;

  LazyKeyStore& login_info() const;
  Value get_mivo_token() const;
  Value get_vendor_auth_info() const;
  // The key of the last vendor that authorised, "guest", or "".
  std::string get_last_login() const;
  void set_last_login(const Value& vendor_name);

  // --- The game server ---

  // The result goes to the auth listener, perhaps after a wait in the queue. Only the newest login counts.
  void login_with_token(const Value& server, const Value& token);
  void scene_login_with_token(const Value& server, const Value& token);
  // Maps a queue count to the seconds between polls from that count upwards.
  void set_queue_interval_rules(const Value& rules);
  void cancel_queue();

  // --- The role ---

  // (player_info {server_id, player_id, player_name, ...}, type, cb): cb hears how the player token fares.
  Hookable<void(const Value&, const Value&, Callback)> set_player_info;
  void player_offline();
  // A deep copy of the role; nil when none is set.
  Value player_info() const;
  void async_player_info(const Callback& cb) const;

  // --- Payment ---

  // (vendor_name, product_id, count, override). The result goes to the pay listener. A second call within
  // the same second of the wall clock is dropped.
  Hookable<void(const Value&, const Value&, const Value&, const Value&)> pay;
  // (channel, cb): cb(true, products by id) or cb(false, code).
  Hookable<void(const Value&, Callback)> get_product_list;
  void get_product_list_v2(Callback cb);
  // For adapters. cb(true, order_id, reply) or cb(false, code, message).
  void create_order_base(const Value& type, const Value& amount, const Value& channel, const Value& outsource,
                         const Value& cb, const Value& override_fields = {});
  // For adapters. cb(true, products by id) or cb(false, status).
  void product_infos_base(const Value& channel, Callback cb);

  // --- For modules with gateway requests of their own ---

  std::string quarvel_url(std::string_view api, const Value& ver = {}) const;
  std::string quarvel_logined_url(std::string_view api, const Value& ver = {}) const;
  bool check_if_prevent_replay_status_open() const;
  // Tells the player when the account reply says that a staff member is playing in somebody's place.
  void check_substitute(const Value& reply);

  void describe(Exports& exports) override;

 private:
  void do_acquire_token(const Value& vendor_name, const Value& region);
  void do_logout(const Value& manual);
  void do_exit(const Value& vendor_name);
  void do_open_user_center(const Value& vendor_name);
  void do_set_player_info(const Value& player_info, const Value& type, Callback cb);
  void do_pay(const Value& vendor_name, const Value& product_id, const Value& count,
              const Value& override_fields);
  void do_get_product_list(const Value& channel, Callback cb);
};

}  // namespace vuvodez
