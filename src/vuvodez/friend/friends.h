// `vuvodez_friend`: the client of the friend service. Every operation is one JSON POST made for the role
// that is online, under its player token. Requests made while no role is online wait, in call order, and go
// out once a role has come online and its profile scenes are known, with that role's token. Where none can
// come (the profile service, or this module, neither initialised nor in the chain) they answer
// cb(false, QUARVEL_ERROR_NOT_INIT, "tesh not init" or "friend not init") at a later tick instead.
//
// Answers are cb(true[, result]) or cb(false, code, message); an absent callback is not called. A form whose
// name ends in `_v2` takes the relation type (or follow type) and a record `ext` whose keys are copied into
// the request body last; the plain form leaves both out.
//
// A logout or the role going offline cuts off the requests that callers join (friend ids, channel friends,
// channel refreshes): their callers hear cb(false, QUARVEL_ERROR_NOT_INIT, why) once, at a later tick, and
// the late reply, or the replay of a queued one for the next role, answers nobody.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class Friends final : public Module {
 public:
  static constexpr double kHttpTimeout = 20;
  static constexpr Seconds kAutoRefreshGap{3600};
  static constexpr int64_t kRefreshReuseSeconds = 60;

  // A mapped reply: the status is 200 for success, else the service's code or the HTTP status. `sent_in`
  // is the role generation in which the request went out.
  using Reply = std::function<void(const Value& status, const Value& body, const Generation::Mark& sent_in)>;

  // The table row of a single-request operation.
  struct Operation;

  using Module::Module;
  void load() override;

  void init();

  // --- The request frame ---

  // The address of a request kind under the configured version.
  std::string url_of(std::string_view kind);
  void friend_post(std::string_view kind, const Value& params, Reply cb);
  void post(const std::string& url, const Value& params, Reply cb);

  // The scene in which list items are filled: `scene` when the service configured it, else "friend".
  std::string_view scene_or_friend(std::string_view scene) const;
  bool uses_v1();
  // Sets `player` and `player_info` of each item from its `user_id`: cb(true) or cb(false).
  void fill_player_infos(const Value& items, std::string_view scene, Callback cb);

  // --- Applications and friend removal ---

  void add_friend_apply_v2(const Value& player_id, const Value& apply_content, const Value& rtype,
                           const Value& ext, Callback cb = {});
  void accept_friend_apply_v2(const Value& player_id, const Value& rtype, const Value& ext, Callback cb = {});
  void accept_friend_apply_batch_v2(const Value& player_ids, const Value& rtype, const Value& ext,
                                    Callback cb = {});
  void refuse_friend_apply_v2(const Value& player_id, const Value& rtype, const Value& ext, Callback cb = {});
  void refuse_friend_apply_batch_v2(const Value& player_ids, const Value& rtype, const Value& ext,
                                    Callback cb = {});
  void del_friend_apply_v2(const Value& player_id, const Value& rtype, const Value& ext, Callback cb = {});
  void del_friend_v2(const Value& friend_player_id, const Value& rtype, const Value& ext, Callback cb = {});
  // States 0 waiting, 1 accepted, 2 refused; all three when absent.
  void get_friend_apply_list(const Value& state, Callback cb = {});
  void get_friend_to_apply_list(const Value& state, Callback cb = {});
  void get_new_friend_apply_list(const Value& params, Callback cb = {});

  // --- Friend ids and lists ---

  // From the cache once loaded, else one request per type that concurrent callers join.
  void get_friend_id_list_v2(const Value& rtype, const Value& ext, Callback cb = {});
  bool is_process_get_friend_id_list(const Value& rtype) const;
  void get_friend_info_list_v2(const Value& player_id_list, Callback cb = {});
  void get_my_friend_info_list_v2(const Value& rtype, const Value& params, Callback cb = {});
  void get_friend_list_v2(const Value& rtype, const Value& params, Callback cb = {});
  void get_new_friend_list(const Value& params, Callback cb = {});

  // --- Black list, follows and friend groups ---

  void add_friend_black(const Value& player_id, Callback cb = {});
  void del_friend_black(const Value& player_id, Callback cb = {});
  void get_friend_black_list(Callback cb = {});
  void add_follow_v2(const Value& player_id, const Value& follow_type, const Value& ext, Callback cb = {});
  void del_follow_v2(const Value& player_id, const Value& follow_type, const Value& ext, Callback cb = {});
  void get_follow_ext(Callback cb = {});
  void get_follow_id_list_v2(const Value& player_id, const Value& follow_type, const Value& ext,
                             Callback cb = {});
  void get_follow_list_v2(const Value& player_id, const Value& follow_type, const Value& ext,
                          Callback cb = {});
  void get_followed_list_v2(const Value& last_index_time, const Value& follow_type, const Value& ext,
                            Callback cb = {});
  void get_new_followed_list_v2(const Value& last_index_time, const Value& follow_type, const Value& ext,
                                Callback cb = {});
  void add_friend_group_v2(const Value& group_name, const Value& members, const Value& group_ext,
                           const Value& rtype, const Value& ext, Callback cb = {});
  void del_friend_group(const Value& group_id, Callback cb = {});
  void get_friend_group_v2(const Value& rtype, const Value& ext, Callback cb = {});
  void add_friend_group_member_v2(const Value& friend_player_id_list, const Value& group_id,
                                  const Value& rtype, const Value& ext, Callback cb = {});
  void del_friend_group_member(const Value& group_id, const Value& friend_player_id, Callback cb = {});
  void get_friend_group_member(const Value& group_id, Callback cb = {});
  void update_friend_group_info(const Value& group_infos, Callback cb = {});

  // --- Channel friends ---

  void get_channel_friends(const Value& channel, Callback cb = {});
  void refresh_channel_friends(const Value& channel, Callback cb = {});

  void describe(Exports& exports) override;

 private:
  struct FuncCall {
    std::string url;
    Value params;
    Reply cb;
  };
  struct SentIn;
  struct IdLoad;
  struct ChannelFetch;
  struct ChannelRefresh;
  struct RefreshRecord {
    int64_t time = 0;
    bool is_succ = false;
    Value error_code;
    Value error_msg;
  };

  void request(const Operation& operation, const Value& body, const Value& ext, Callback cb);
  void on_login();
  void on_player_online();
  // What keeps a request from ever being sent, as its failure's message; nothing when it may wait.
  std::optional<std::string_view> missing_component();
  void refuse_uninitialised(std::string_view message, Reply cb);
  void on_role_gone(std::string_view message);
  void answer_cut_off(std::string_view message);
  void fetch_scenes(int attempt, const Generation::Mark& role);
  void enter_player(const Generation::Mark& role);
  // The generation that a joined request takes when it is made: none while it waits in the queue.
  std::optional<Generation::Mark> sending_generation() const;
  // Gives the queued joined requests the generation of the role for which they are replayed.
  void stamp_queued_requests();
  void invoke_cache_func();
  void clear_local_variables(bool is_player_offline);
  void on_chat_state(const Value& state, const Value& result);

  void real_get_friend_id_list(const std::string& rtype, const Value& ext, Callback cb);
  void fill_target_players(const Value& items, Callback cb);
  void fill_follow_list(const Value& reply, bool whole_body, Callback cb);
  void follow_query(std::string_view name, std::string_view kind, const Value& body, bool whole_body,
                    Callback cb);

  void real_get_channel_friends(const std::string& channel, Callback on_success, Callback on_failure);
  void fill_channel_friend_infos(const std::string& channel, const Value& user_list, Callback cb);
  void real_refresh_channel_friends(const std::string& channel, Callback cb);
  void start_timer_60_minute();

  void describe_plain_forms(Exports& exports);

  bool module_inited_ = false;
  bool player_entered_ = false;
  Generation roles_;
  std::vector<FuncCall> func_call_cache_;
  std::map<std::string, bool, std::less<>> player_scene_ready_flag_;
  std::map<std::string, std::shared_ptr<IdLoad>, std::less<>> id_loads_;
  std::map<std::string, bool, std::less<>> already_get_friend_id_list_data_;
  std::map<std::string, std::shared_ptr<ChannelFetch>, std::less<>> channel_fetches_;
  std::map<std::string, std::shared_ptr<ChannelRefresh>, std::less<>> channel_refreshes_;
  std::vector<std::string> all_friend_channels_;
  std::optional<RefreshRecord> refresh_channel_friends_cache_;
};

}  // namespace vuvodez
