// `Live`: plays an outside live-stream page in the Floater, whose other operations and state it shares.
//
// The stream is muted until the first `show`. Hiding shrinks the window and lets the stream run on. Showing,
// hiding and closing are published on "live_floater_on_changed" as (live event, disable_live_event).
#pragma once

#include <optional>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class Live final : public Module {
 public:
  struct LIVE_EVENT {
    static constexpr std::string_view ON_LIVE_SHOW = "on_live_show";
    static constexpr std::string_view ON_LIVE_HIDE = "on_live_hide";
    static constexpr std::string_view ON_LIVE_DESTROY = "on_live_destroy";
    static Value table();
  };

  using Module::Module;

  // Beside the floater's parameters: `injectJS` (by default the script of live_script.h), `injection`, to
  // which the page's own host is added, and `disable_live_event`, which tells receivers to ignore the events.
  void create(std::optional<std::string_view> url, const Value& frame = {}, const Value& params = {});
  void show();
  void hide();
  void destroy();

  void mute();
  void unmute();
  // With `need_refresh` the page is loaded anew.
  void play(bool need_refresh = false);
  void pause();
  // cb(1) while the video plays, else cb(0); no call when the page gives no result.
  void get_play_status(Callback cb);

  void describe(Exports& exports) override;

 private:
  Value wrap_callbacks(const Value& callbacks);
  void keep_muted();
  void publish(std::string_view live_event);

  bool is_muted_ = false;
  bool was_shown_ = false;
  bool disable_live_event_ = false;
  Value saved_frame_;  // From before a `hide`.
};

}  // namespace vuvodez
