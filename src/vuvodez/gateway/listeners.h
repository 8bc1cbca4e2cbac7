// The game's listeners, as `set_listener` last saw them. An absent one is skipped.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class GatewayListeners final : public Module {
 public:
  using Module::Module;

  // Keeps the table and takes a snapshot of its members: after changing one, install the table again.
  void set_listener(const Value& listeners);
  // The table itself; nil before the first `set_listener`.
  Value get_listener() const { return table_; }

  // The game's `auth_listener` and `pay_listener` inside the wrappers that publish and record each result.
  // Both are empty before the first `set_listener`, and never afterwards.
  Callback login;  // (true, game_token, secret, pid) or (false, code, message, body)
  Callback pay;    // (true, order_id, ext) or (false, order_id, code, message, ext)

  Callback acquire;         // (true, token, body) or (false, code, message, body)
  Callback switch_account;  // As `login`.
  Callback logout;          // ()
  Callback bind;            // ("succ", token), ("error", status) or ("conflict", conflict, continue)
  Callback queue;           // ("start", count), ("loop", count, body) or ("end")
  Callback exit;            // (confirmed)

 private:
  void report_login(Args result);
  void report_payment(Args result);

  Value table_;
};

}  // namespace vuvodez
