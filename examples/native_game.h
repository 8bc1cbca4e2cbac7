// The same road as a game written in the engine's own language would take it, through bridge messages alone:
//
//   initialise with a feature mask, log in, list servers, enter the game, set the role, list the products,
//   pay, show the announcements, chat, list the friends, ask after cloud play
//
// The host carries the messages: `send` hands a call {module, function, params, _func_id} to the bridge, and
// the host gives every callback message {_func_id, params} to `receive`. Callbacks in a call are written
// {_func_id: name}. Each step prints one line as it ends; the first that fails ends the run.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/value.h"

namespace sample {

class NativeGame {
 public:
  using Send = std::function<void(const vuvodez::Value& call)>;

  NativeGame(Send send, bool is_pc, std::ostream& out);

  // Starts the next step when the last has ended. False once the game has ended.
  bool frame();
  void receive(const vuvodez::Value& message);
  // Empty unless a step has failed.
  const std::string& failure() const { return failure_; }
  // Ends the game as a failure of the step under way, for a reason the frame loop knows (a call that was
  // never answered, since a refused bridge call answers nothing).
  void fail(const std::string& reason);

 private:
  struct Step {
    std::string name;
    std::function<void()> start;
  };

  void chat();
  void call(std::string_view module, std::string_view function, const vuvodez::Value& params);
  void on_callback(const std::string& id, const vuvodez::Value& args);
  void done(const std::string& line);

  Send send_;
  bool is_pc_;
  std::ostream& out_;
  std::vector<Step> steps_;
  size_t step_ = 0;
  bool is_waiting_ = false;
  std::string failure_;
  std::string server_;
  bool is_chat_online_ = false;
};

}  // namespace sample
