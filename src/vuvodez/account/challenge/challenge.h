// `vardix.vuvodez_vardix`: takes over a login that the gateway's risk control refused. It shows the challenge
// page and exchanges the page's result for a session.
#pragma once

#include <cstdint>
#include <string>

#include "vuvodez/core/module.h"

namespace vuvodez {

class LoginChallenge final : public Module {
 public:
  static constexpr int ERR_CODE_REJECT_FOR_VARDIX_NEED_VERIFY = 424;
  static constexpr int ERR_CODE_REJECT_FOR_VARDIX_NEED_VERIFY_AGAIN = 425;  // Never taken over.

  using Module::Module;

  // True when it takes the refusal over; cb(true, an acquire reply) or cb(false) follows exactly once. One
  // challenge is pending at a time: a later refusal takes its place and fails it.
  bool handle_login_reject_error(int64_t status, const Value& ptoken, const Value& challenge_suggest,
                                 Callback cb);
  // "debug" selects the test page.
  void set_env(const Value& env);

  void describe(Exports& exports) override;

 private:
  struct Refusal {
    Value ptoken;
    Callback cb;
  };

  void open_page(const Value& challenge_suggest);
  void on_message(const Value& args);
  void on_closed();

  Refusal pending_;
  std::string challenge_data_;  // Empty until the page has posted its result.
  bool uses_test_page_ = false;
};

}  // namespace vuvodez
