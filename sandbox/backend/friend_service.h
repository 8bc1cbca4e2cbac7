// The friend, favour and search services: applications, friends per relation type, black lists, follows,
// friend groups and channel friends of each role, found by its player token. Pages hold `page_size` items and
// are marked by `last_index_time`.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class FriendService final : public BackendService {
 public:
  // How the pages mark where the next one starts.
  enum class Marks { kNormal, kOmitted, kRepeated };
  static constexpr int kTooFrequent = 1001;
  static constexpr int kApplyNotFound = 20004;

  using BackendService::BackendService;
  void install() override;

  size_t page_size = 2;
  Marks marks = Marks::kNormal;

  // The player ids that are friends of the role in that relation type.
  Value friends_of(std::string_view player_id, std::string_view rtype = "friend") const;
  // A channel's friend records of a role, as the channel reports them.
  void set_channel_friends(std::string_view player_id, std::string_view channel, Value user_list);
  void add_black(std::string_view player_id, std::string_view other);
  // Both roles become friends of that relation type.
  void befriend(const std::string& a, const std::string& b, std::string_view rtype = "friend");

 private:
  struct Role {
    Value applications = list();  // {user_id, target_id, state, content, rtype, last_index_time}
    Value friends = map();        // rtype -> list of ids
    Value black = list();
    Value follows = list();
    Value groups = list();
    Value channels = map();
    int64_t new_apply_mark = 0;
  };
  using Handler = Response (FriendService::*)(Role& role, const std::string& player_id, const Value& body);
  using Route = std::function<Response(Role& role, const std::string& player_id, const Value& body)>;

  void route(std::string_view path, Handler handler);
  void route(std::string_view path, Route handler);
  Role& role(std::string_view player_id) { return roles_[std::string(player_id)]; }
  Response page(const Value& items, const Value& body, std::string_view field);

  Response add_apply(Role& role, const std::string& player_id, const Value& body);
  Response accept_apply(Role& role, const std::string& player_id, const Value& body);
  Response accept_batch(Role& role, const std::string& player_id, const Value& body);
  Response refuse_apply(Role& role, const std::string& player_id, const Value& body);
  Response apply_list(Role& role, const std::string& player_id, const Value& body);
  Response to_apply_list(Role& role, const std::string& player_id, const Value& body);
  Response new_apply_list(Role& role, const std::string& player_id, const Value& body);
  Response del_friend(Role& role, const std::string& player_id, const Value& body);
  Response friend_ids(Role& role, const std::string& player_id, const Value& body);
  Response friend_list(Role& role, const std::string& player_id, const Value& body);
  Response black_list(Role& role, const std::string& player_id, const Value& body);
  Response add_group(Role& role, const std::string& player_id, const Value& body);
  Response update_groups(Role& role, const std::string& player_id, const Value& body);
  Response group_members(Role& role, const std::string& player_id, const Value& body);
  Response channel_friends(Role& role, const std::string& player_id, const Value& body);

  std::map<std::string, Role, std::less<>> roles_;
  int64_t clock_ = 0;
  int64_t searches_ = 0;
};

}  // namespace vuvodez::sandbox
