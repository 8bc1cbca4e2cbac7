// The client of the maker's push service, for both push vendors. Nothing is retried. A binding or a
// registration is the work of the account or the role that it names: its reply after that scope's end reaches
// nobody, so the device is never bound to an account or a role that has left.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

// What a device is bound to.
inline constexpr std::string_view COLLECT_TYPE_ACCOUNT = "account";
inline constexpr std::string_view COLLECT_TYPE_PLAYERID = "player_id";

// Whether the value can name an account, a role or a server.
inline bool is_bindable_id(const Value& id) { return id.has_text() || id.is_number(); }

class PushService final : public Module {
 public:
  using Module::Module;

  // Ties a messaging token to an account or a role: {type, token, value, sender_id, ...}. cb(succ).
  void bind(const Value& request, Callback cb);
  // Registers the account or role for the native push SDK of that key. cb(true, the value that the device
  // must bind) or cb(false).
  void server_collect(std::string_view type, const Value& value, const Value& app_key, Callback cb);
  // Whether the product has this custom tag: cb(true, reply) or cb(false, code, message).
  void check_tags(std::string_view type, std::string_view tag, Callback cb);

 private:
  Callback within_scope(std::string_view type, Callback cb);
  void push_post(std::string_view path, const Value& params, const Value& body, Callback cb);
};

}  // namespace vuvodez
