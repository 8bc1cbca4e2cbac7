// Where the vendors' reports enter the gateway. An authorisation counts only while LOGIN_INFO names a login,
// a bind or an acquire that is pending for that vendor.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class ChannelListeners final : public Module {
 public:
  using Module::Module;

  // A new set of the five listeners for the channel manager. Each takes the vendor key first.
  Value make_set();

 private:
  struct Authorisation;

  void on_auth(const Authorisation& report);
  void continue_legacy_login(const Value& pending, const Authorisation& report);
  void continue_bind(const Value& pending, const Authorisation& report);
  void continue_acquire(const Value& pending, const Authorisation& report);
  void trace_failure(const Authorisation& report);
  void end_vendor_login(const Authorisation& report);
  void on_switch(const Value& outsource, const Value& info);
  void on_logout();
  void on_exit(const Value& succ);
};

}  // namespace vuvodez
