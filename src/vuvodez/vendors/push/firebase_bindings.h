// Binds the device's messaging token to the account and to the role at the push service, each with the
// region, the language and the publishing area. The stored binding record spares a request that would change
// nothing. A failure leaves the record as it was, so that the next trigger tries again.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

// The entries of the binding record that tell which topics the device has subscribed.
namespace topic_memory {
inline constexpr std::string_view kServer = "server_topic";
inline constexpr std::string_view kLanguage = "lang_topic";
inline constexpr std::string_view kRegion = "region_topic";
}  // namespace topic_memory

class FirebaseBindings final : public Module {
 public:
  // The names that tell the account's binding from the role's.
  struct Level;

  using Module::Module;

  void bind_account(const Value& account_id);
  void bind_player_id(const Value& player_id);
  // Tells the new value of the setting "lang" or "region": for the role, if there is one, then for the
  // account.
  void rebind(std::string_view setting, const Value& value);
  // For another role both levels must be bound anew. The topic memory stays, as the subscriptions do.
  void forget_unless_bound_to(const Value& player_id);

  // Entries of the binding record.
  Value recall(std::string_view key) { return record_.get()[key]; }
  void remember(std::string_view key, const Value& value);

 private:
  void bind(const Level& level, const Value& id);
  void send_binding(const Level& level, const Value& request);
  void rebind_level(const Level& level, const Value& id, std::string_view setting, const Value& value);
  void post(const Value& request, Callback cb);

  Value sender_id_;
  LazyKeyStore record_{sdk(), "FIREBASE_LAST_PLAYER_INFO", {.is_json = true, .permanent = false}};
};

}  // namespace vuvodez
