// The profile side of the user-information service: profile scenes, role profiles with their enciphered
// version, account and customer-service records, server changes, and the gateway's VIP record. A role that
// the user-information service knows has a profile; others can be added.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class PlayerDirectoryService final : public BackendService {
 public:
  static constexpr size_t kMaxPlayerIds = 200;
  static constexpr size_t kMaxChanges = 30;

  using BackendService::BackendService;
  void install() override;

  // A scene's schema {selected_all, children}; its hash changes with each call.
  void set_scene(std::string_view scene_id, const Value& schema);
  // A profile {player_id, account, server_id, player_info, ...}; its version moves on with each call.
  void set_profile(const Value& profile);
  // The version blob of an update time, as the service sends it.
  static std::string version_of(int64_t update_time);
  void set_customer(std::string_view chat_user_id, const Value& account_info);
  // The profile of a role that was set or has been online; nil for anyone else.
  Value profile_of(std::string_view player_id);

 private:
  Value scene_entry(std::string_view scene_id) const;
  Response player_list(const Request& request);
  Response account_infos(const Request& request);
  Response customer_infos(const Request& request);
  Response change_servers(const Request& request);

  Value scenes_ = map();
  Value hashes_ = map();
  Value profiles_ = map();
  Value customers_ = map();
  int64_t versions_ = 1000;
};

}  // namespace vuvodez::sandbox
