// `realname.vuvodez_realname_heartbeat`: tells the account centre which account and role are playing, and
// renews the platform token shortly before it expires. It serves the packages that have no channel SDK to do
// so: home-market PC builds and scan packages. It shows nothing and never ends the game.
#pragma once

#include <optional>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class PlayTimeHeartbeat final : public Module {
 public:
  using Module::Module;

  // Checks at once, unless the one loop is still running; then one period after each reply.
  void heartbeat_start();
  // The loop ends at its next step.
  void heartbeat_stop() { is_stopped_ = true; }

  void describe(Exports& exports) override;

 private:
  static constexpr Seconds kDefaultPeriod = 120s;

  struct ExchangedToken {
    Value ptoken;
    Generation::Mark account;
  };

  bool serves_this_package() const;
  void check();
  Value check_request() const;
  void on_checked(const Value& data, bool is_same_account);
  void on_refused(const Value& code, std::string_view message, bool is_same_account);
  void exchange_token();
  Value ptoken() const;

  std::optional<ExchangedToken> exchanged_;
  Seconds period_ = kDefaultPeriod;
  bool is_looping_ = false;  // From a check until the timer after its reply fires.
  bool is_stopped_ = false;
};

}  // namespace vuvodez
