// `Floater`: the one small web window that the host draws above the game. Frames are {x, y, width, height} in
// pixels. Nothing here knows whether a window exists: every request goes to the host as it is asked.
#pragma once

#include <optional>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class Floater final : public Module {
 public:
  struct Action {
    static constexpr int CREATE = 1, SHOW = 2, HIDE = 3, DESTROY = 4, OPEN_URL = 5, RELOAD = 6, SIZE = 7,
                         POSITION = 8, DRAGGABLE = 9, CALL_JS = 10, FRAME = 11, SET_FRAME = 12;
  };
  struct Event {
    static constexpr int SHOW = 101, HIDE = 102, CLOSE = 103, CHANGED_SIZE = 104, CHANGED_POSITION = 105;
    static constexpr int CLICK = 201;
    static constexpr int PAGE_LOAD_START = 301, PAGE_LOAD_FINISHED = 302;
  };
  using Pixels = std::optional<double>;
  using Text = std::optional<std::string_view>;

  using Module::Module;
  void load() override;

  // Of `params` these are read here, and the rest travels to the host:
  //   callbacks       {event code: function(event data)}; they replace those of any earlier window
  //   window_type     "DEFAULT" unless given
  //   create_type     "webview" gives the window a loading indicator and a close button, unless there are
  //                   `options`
  //   use_center_per  places the centre at `center_x_per`, `center_y_per` percent of the screen (50, 50)
  //   adjust_size     converts between pixels and the points of iOS, until the next `create`
  void create(Text url, const Value& frame = {}, const Value& params = {});
  void show() { async_call(Action::SHOW); }
  void hide() { async_call(Action::HIDE); }
  // The callbacks stay, for the close event that follows.
  void destroy() { async_call(Action::DESTROY); }

  void reload() { async_call(Action::RELOAD); }
  void open_url(Text url);
  void set_draggable(bool able);
  // cb({result}); on iOS that record is JSON text.
  void call_js(Text script, Callback cb = {});

  // A request with a missing value or a negative size is dropped.
  Value get_frame();
  void set_frame(Pixels x, Pixels y, Pixels width, Pixels height);
  void resize(Pixels width, Pixels height);
  void reposition(Pixels x, Pixels y);

  // The request path itself. The answer of `sync_call` is JSON text, except on Android.
  void async_call(int action, const Value& params = {}, Callback cb = {});
  Value sync_call(int action, const Value& params = {});

  // The callback of an event code in such a table, whose keys a bridge may have turned into texts.
  static Callback callback_for(const Value& callbacks, const Value& code);

  void describe(Exports& exports) override;

 private:
  struct Size {
    double width, height;
  };

  std::optional<double> scale() const;
  double to_points(double pixels) const;
  double to_pixels(double points) const;
  Size screen_extents() const;
  Value position_for(const Value& frame, Size size, const Value& params) const;

  Value callbacks_;
  bool adjust_size_ = false;
};

}  // namespace vuvodez
