// The account, device, channel and game records that accompany analytics events. Each is built at first use.
// They are handed out live: everybody outside the statistics front takes copies from `Stat`.
#pragma once

#include <vector>

#include "vuvodez/core/module.h"

namespace vuvodez {

class StatEnvironment final : public Module {
 public:
  using Module::Module;
  // Follows the gateway's account topics from now on.
  void load() override;

  Value account() const { return account_; }
  Value device();
  Value channel();
  Value game();
  // The four records themselves, with the id of this run.
  Value whole();
  // Drops all but the account.
  void reset();

  // Asks the host again, and keeps the answer for this and every later device record.
  Value refresh_user_agent();

  void add_account_listener(Callback listener);
  void remove_account_listener(const Callback& listener);

 private:
  void on_user(const Value& user);
  void notify_listeners();
  Value build_device();
  void add_readings(const Value& device, bool is_pc);
  void add_identity(const Value& device, const Value& package);

  Value account_ = map();
  Value device_;
  Value channel_;
  Value game_;
  Value whole_;
  Value user_agent_;
  std::vector<Callback> listeners_;
};

}  // namespace vuvodez
