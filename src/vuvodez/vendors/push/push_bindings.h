// Binds the device, at the native push SDK, to the account, to the role (an alias) and to the role's server
// (a tag on the account and one on the device). What is bound is stored, so that a later run can undo it.
//
// Nothing is retried before the next trigger, and failures reach only the log and the statistics.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

class PushBindings final : public Module {
 public:
  // How long the bind cache trusts a binding.
  static constexpr Seconds PUSH_BIND_CACHE_EXPIRY_DURATION = 24h;

  explicit PushBindings(Sdk& sdk);

  // Without the cache every trigger binds anew, which wins back a binding that another device displaced.
  void use_cache(bool is_on) { uses_cache_ = is_on; }

  void bind_account(const Value& account);
  void bind_player_id(const Value& player_id);
  // Only once the current account is bound.
  void bind_server_id(const Value& server_id);
  void bind_server_id_on_device(const Value& server_id);
  // The last three for the current role, unless the game marked it as special.
  void bind_current_role();

  // Undo the bindings of the role, and of the account and the role. One that is still on its way is dropped.
  void clear_push_data_on_player_offline();
  void clear_push_data();

  void describe(Exports& exports) override;

 private:
  // The id that the game gave, and the server time at which it was bound.
  struct Binding {
    Binding(Sdk& sdk, const std::string& key);
    void clear();

    LazyKeyStore id, time;
    Generation attempts;
  };
  struct ServerTag {
    int target;
    std::string_view log_type, warning;
    LazyKeyStore server_id;
  };

  bool is_due(Binding& binding, const std::string& id);
  void store(Binding& binding, const std::string& id);
  void collect_alias(const Value& player_id, const Value& facts);
  void report_failure(std::string_view type, const Value& facts, std::string_view cause);
  void move_server_tag(ServerTag& tag, const std::string& server_id);
  void bind_server_tag(ServerTag& tag, const std::string& server_id);
  void unbind_server_tag(ServerTag& tag, Callback done = {});

  bool uses_cache_ = false;
  Binding account_{sdk(), "PUSH_LAST_ACCOUNT_ID"};
  Binding player_{sdk(), "PUSH_LAST_PLAYER_ID"};
  ServerTag on_account_, on_device_;
};

}  // namespace vuvodez
