// `player_info`: the player directory. It answers who a chat user is (a role, an account or a
// customer-service agent, told by the id's prefix), and fetches profiles by scene, account, customer-service
// and VIP information, server changes and player searches, with the expiring cache in front. The cache is
// emptied when the account or the role leaves, and when the chat connection drops.
//
// Where an operation takes options, a callback may stand in their place. Answers are cb(true, ...) or
// cb(false, code, message), before the call returns when the cache or the arguments decide.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace PERSONAL_USER_TYPE {
inline constexpr std::string_view ACCOUNT = "account";
inline constexpr std::string_view CUSTOMER = "cs";
inline constexpr std::string_view PLAYER = "player";
}  // namespace PERSONAL_USER_TYPE

namespace INFO_TYPES {
inline constexpr std::string_view TYPE_ACCOUNT_INFOS = "account_infos";
inline constexpr std::string_view TYPE_CUSTOMER_INFOS = "customer_infos";
inline constexpr std::string_view TYPE_PLAYER_INFOS = "player_infos";
}  // namespace INFO_TYPES

namespace IDS {
inline constexpr std::string_view IDS_ACCOUNT = "account_ids";
inline constexpr std::string_view IDS_CUSTOMER = "customer_account_ids";
inline constexpr std::string_view IDS_PLAYER = "player_ids";
}  // namespace IDS

inline constexpr std::string_view USER_ID_PREFIX_ACCOUNT = "acc_";
inline constexpr std::string_view USER_ID_PREFIX_CUSTOMER_SERVICE = "cs_";

// One chat user id, classified.
struct UserTypeInfo {
  std::string chat_user_id;
  std::string_view personal_user_type;
  std::string user_id;

  Value to_value() const;
};

class PlayerInfo final : public Module {
 public:
  using Module::Module;

  // Ties the cache to the account, the role and the chat connection; the first call alone.
  void init();

  // --- Kinds of users ---

  static UserTypeInfo user_type_of(std::string_view chat_user_id);
  Value get_user_type_info(const Value& chat_user_id);
  // Appends the user id to the list of its kind in `ids`. An id without a text, like an absent one, adds
  // nothing, and is found in no combined result.
  void classify_ids(const Value& ids, const Value& chat_user_id);
  // A copy of the user's record in a combined result, with user_id, chat_user_id and user_type; or nil.
  Value find_and_copy_in_combined_infos(const Value& combined, const Value& chat_user_id);

  // --- Player profiles by scene. Options: scene ("default"), use_cache, playerid_to_info. ---

  // cb(true, list in the order of the ids, or map by id).
  void get_player_infos(const Value& player_ids, const Value& options, Callback cb = {});
  // cb(true, profile or nil).
  void get_player_info(const Value& player_id, const Value& options, Callback cb = {});
  // Sets each item's player_id and player_info: cb(true, one item per user id).
  void get_user_list_player_info(const Value& items, const Value& options, Callback cb = {});
  // The forms whose scene is fixed.
  void get_player_infos_at(std::string_view scene, std::string_view name, const Value& player_ids,
                           const Value& options, Callback cb);
  void get_player_info_at(std::string_view scene, std::string_view name, const Value& player_id,
                          const Value& options, Callback cb);

  // --- Accounts, customer service, VIP and server changes ---

  void get_account_infos(const Value& account_ids, Callback cb);
  void get_account_info(const Value& account_id, Callback cb);
  void get_self_account_info(Callback cb);
  void get_customer_infos(const Value& chat_user_ids, Callback cb);
  // cb(true, map by account id), each with its last-login profile filled in.
  void get_filled_player_account_infos(const Value& account_ids, const Value& options, Callback cb = {});
  void get_user_list_account_info(const Value& items, const Value& options, Callback cb = {});
  void get_player_vip_info(const Value& player_id, Callback cb);
  void player_change_server(const Value& player_id, const Value& server_id, Callback cb);
  // In batches of 30, one after another.
  void batch_player_change_server(const Value& changes, Callback cb);

  // --- Several kinds at once, and searches ---

  // cb(true, {player_infos, account_infos, customer_infos}) for the kinds asked.
  void batch_get_infos(const Value& ids, const Value& options, Callback cb = {});
  // cb(true, search id, region count); the results come later through the chat connection.
  void global_player_search(const Value& search_data, const Value& options, Callback cb = {});
  // cb(true, list of profiles).
  void player_search(const Value& search_data, const Value& options, Callback cb = {});

  void describe(Exports& exports) override;

 private:
  struct ProfileQuery;
  struct BatchFetch;
  struct AccountQuery;
  struct ChangeRun;

  void fetch_profiles(const Value& player_ids, const ProfileQuery& query, Callback done);
  void fetch_batch(const std::shared_ptr<BatchFetch>& fetch);
  void on_batch(const std::shared_ptr<BatchFetch>& fetch, const Value& batch, const Value& status,
                const Value& body);
  void end_batches(const std::shared_ptr<BatchFetch>& fetch, bool failed, const Value& code,
                   const Value& message);
  // Answers the caller of a fetch that went to the service, unless its role's end answered it already.
  void finish(const std::shared_ptr<BatchFetch>& fetch, Values answer);
  void log_profiles(std::string_view action, std::string_view type, const Value& profiles);
  void query_cached(const AccountQuery& query, const Value& ids, Callback cb);
  void send_change_batch(const std::shared_ptr<ChangeRun>& run);
  void search(std::string_view path, const Value& search_data, const Value& options, Callback on_reply);
  void describe_fixed_scenes(Exports& exports);

  bool inited_ = false;
};

}  // namespace vuvodez
