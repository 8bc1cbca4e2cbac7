// The floating web window, with a stream's video in the place of its page. It is created invisible.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class FloaterService final : public HostService {
 public:
  struct Window {
    std::string url;
    std::string type;
    Value params;
    Value frame;  // {x, y, width, height}, in the host's own unit.
    bool is_visible = false;
    bool is_draggable = false;
    bool is_muted = false;
    bool is_playing = true;
    std::vector<std::string> scripts;
  };

  using HostService::HostService;
  void install() override;
  void on_restart() override { window_.reset(); }

  const std::optional<Window>& window() const { return window_; }
  // Every request so far, with its `action`.
  const std::vector<Value>& requests() const { return requests_; }
  // Sends an event, such as 201 for the player's click.
  void report(int event, const Value& data = map());

 private:
  Value serve(const Value& request);
  void create(const Value& request);
  void load_page();
  void change_frame(const Value& request);
  Value run_script(const std::string& script);

  std::optional<Window> window_;
  std::vector<Value> requests_;
};

}  // namespace vuvodez::sandbox
