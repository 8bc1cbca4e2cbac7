// A small game's road through the SDK, from start-up to a payment and out again:
//
//   configure, initialise, log in, list servers, wait in the queue, enter the game, set the role, pay,
//   log out
//
// The game's frame loop calls `frame` once a frame. Each step prints one line as it ends; the first step that
// fails or takes too long ends the run, and `failure` tells why.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/sdk.h"
#include "vuvodez/core/time.h"
#include "vuvodez/core/value.h"

namespace sample {

class SampleGame {
 public:
  // The SDK lives as long as the game; the host must outlive both.
  SampleGame(vuvodez::Host& host, const vuvodez::Settings& settings, vuvodez::Environment environment,
             std::ostream& out);
  ~SampleGame();

  // Runs the SDK's share of the frame and moves the game on. False once the game has ended.
  bool frame();
  // Empty unless a step has failed.
  const std::string& failure() const { return failure_; }

 private:
  struct Step {
    std::string name;
    std::function<void()> start;
  };

  void configure();
  void initialise();
  void log_in();
  void list_servers();
  void join_server();
  void left_queue();
  void set_role();
  void pay();
  void log_out();

  // Ends the step with its line, if it is the current one, and lets the next start.
  void done(std::string_view step, const std::string& line);
  void fail(const std::string& reason);

  vuvodez::Sdk sdk_;
  std::ostream& out_;
  std::vector<Step> steps_;
  size_t step_ = 0;
  bool is_waiting_ = false;
  vuvodez::Seconds step_deadline_{0};
  std::string failure_;

  // What the game keeps between steps.
  std::string account_token_;
  std::string server_;
  int queued_at_ = 0;
};

}  // namespace sample
