/*
 * Turns calls from scripts and from Live into numbered requests to the host, and the host's
 * numbered events back into callbacks. An operation hands its parameters to async_call or
 * sync_call, which adds the action and sends a record on Android and JSON text elsewhere. Events
 * come in through the one receiver that load registers, which looks up their code in the table
 * that the last create kept. Pixels go through to_points on the way out, and the points of
 * get_frame through to_pixels on the way back; both follow the flag that create sets.
 */
#include "vuvodez/webview/floater.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/webview/web_config.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "Floater";
constexpr std::string_view kOperator = "FLOATER";
constexpr std::string_view kEventCallback = "MIVO_FLOATER_EVENT";
// In the place of the reply id, this makes the call synchronous.
constexpr int kNoReplyId = -1;
constexpr double kCenterPercent = 50;

// Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2, where std::round would give
// -3.
double round_half_up(double value) { return std::floor(value + 0.5); }

// Only a finite number reaches the host: a record with an infinity is one that JSON cannot carry.
bool is_place(Floater::Pixels x, Floater::Pixels y) {
  return x && y && std::isfinite(*x) && std::isfinite(*y);
}

// Zero passes. is_place comes first because it proves that both values are there to be read.
bool is_size(Floater::Pixels width, Floater::Pixels height) {
  return is_place(width, height) && *width >= 0 && *height >= 0;
}

// A number written as text gets the fallback too, since only a value that already is a number is
// read.
double finite_or(const Value& value, double fallback) {
  return value.is_number() ? read_finite(value).value_or(fallback) : fallback;
}

Value request_for(int action, const Value& params) {
  Value request = table_or_empty(params);
  // Set last, so that the action asked for wins over an `action` key among the parameters.
  request.set("action", action);
  return request;
}

std::string encoded(const Value& request) {
  std::optional<std::string> text = json::encode(request);
  // Must come before the optional is read, which is empty when the request has no JSON form.
  require(text.has_value(), "floater params cannot be encoded");
  return std::move(*text);
}

Value default_options(const Value& create_type) {
  if (create_type == "webview") {
    return map({{"enable_loading", true}, {"hide_close_btn", false}, {"disable_auto_fontsize", true}});
  }
  return map({{"enable_loading", false}, {"hide_close_btn", true}});
}

Value action_table() {
  using A = Floater::Action;
  return map({{"CREATE", A::CREATE},
              {"SHOW", A::SHOW},
              {"HIDE", A::HIDE},
              {"DESTROY", A::DESTROY},
              {"OPEN_URL", A::OPEN_URL},
              {"RELOAD", A::RELOAD},
              {"SIZE", A::SIZE},
              {"POSITION", A::POSITION},
              {"DRAGGABLE", A::DRAGGABLE},
              {"CALL_JS", A::CALL_JS},
              {"FRAME", A::FRAME},
              {"SET_FRAME", A::SET_FRAME}});
}

Value event_table() {
  using E = Floater::Event;
  return map({{"SHOW", E::SHOW},
              {"HIDE", E::HIDE},
              {"CLOSE", E::CLOSE},
              {"CHANGED_SIZE", E::CHANGED_SIZE},
              {"CHANGED_POSITION", E::CHANGED_POSITION},
              {"CLICK", E::CLICK},
              {"PAGE_LOAD_START", E::PAGE_LOAD_START},
              {"PAGE_LOAD_FINISHED", E::PAGE_LOAD_FINISHED}});
}

}  // namespace

void Floater::load() {
  // The table is read at each event and not at registration, so a later create changes the
  // callbacks without registering again.
  sdk().register_cb(kEventCallback,
                    [this](const Value& code, const Value& data) { callback_for(callbacks_, code)(data); });
}

void Floater::create(Text url, const Value& frame, const Value& given_params) {
  const Value params = table_or_empty(given_params);
  // Comes before the conversions below, because scale() reads it; the size and the place would
  // otherwise follow the setting of the previous window.
  adjust_size_ = params["adjust_size"].truthy();
  const Value window_type = params["window_type"].or_else("DEFAULT");
  // A width or height that is missing or not finite counts as 0 here, whereas resize and set_frame
  // drop such a request.
  const Size size{to_points(finite_or(frame["width"], 0)), to_points(finite_or(frame["height"], 0))};
  const Value position = position_for(frame, size, params);
  if (!params["options"].truthy()) params.set("options", default_options(params["create_type"]));

  // A live page's map reaches the host as the web view's do, and passes the same check.
  if (const Value injection = params["injection"]; injection.is_table()) {
    use<WebConfig>().guard_injection(injection, url.value_or(""));
  }
  // Kept before the key is erased and before the request goes out, so that the new window's first
  // event finds its own callbacks. The functions themselves stay on this side and are no part of
  // the request.
  callbacks_ = params["callbacks"];
  params.erase("callbacks");
  params.erase("window_type");
  async_call(Action::CREATE, map({{"url", url.value_or("")},
                                  {"window_type", window_type},
                                  {"size", map({{"width", size.width}, {"height", size.height}})},
                                  {"pos", position},
                                  {"params", params}}));
}

void Floater::open_url(Text url) { async_call(Action::OPEN_URL, map({{"url", url}})); }

void Floater::set_draggable(bool able) { async_call(Action::DRAGGABLE, map({{"draggable", able}})); }

void Floater::call_js(Text script, Callback cb) {
  async_call(Action::CALL_JS, map({{"script", script.value_or("")}}), std::move(cb));
}

Value Floater::get_frame() {
  Value reply = sync_call(Action::FRAME);
  // Android's answer is passed on as it came. Elsewhere it is decoded, and a key that is missing
  // or no number becomes 0; where a scale of 3 applies, a width of 100 points becomes 300 pixels.
  if (on_android()) return reply;
  const Value points = json::decode_if_text(reply);
  Value frame = map();
  for (std::string_view key : {"x", "y", "width", "height"})
    frame.set(key, to_pixels(points[key].number_or(0)));
  return frame;
}

void Floater::set_frame(Pixels x, Pixels y, Pixels width, Pixels height) {
  // These checks also make the dereferences below valid. A negative x or y is let through, since
  // only sizes have a lower bound.
  if (!is_place(x, y) || !is_size(width, height)) return;
  async_call(Action::SET_FRAME, map({{"x", to_points(*x)},
                                     {"y", to_points(*y)},
                                     {"width", to_points(*width)},
                                     {"height", to_points(*height)}}));
}

void Floater::resize(Pixels width, Pixels height) {
  if (!is_size(width, height)) return;
  async_call(Action::SIZE, map({{"width", to_points(*width)}, {"height", to_points(*height)}}));
}

void Floater::reposition(Pixels x, Pixels y) {
  if (!is_place(x, y)) return;
  async_call(Action::POSITION, map({{"x", to_points(*x)}, {"y", to_points(*y)}}));
}

void Floater::async_call(int action, const Value& params, Callback cb) {
  const Value request = request_for(action, params);
  if (on_android()) {
    use<HostCalls>().async_command(kOperator, request, std::move(cb));
  } else {
    // On this road the parameters must fit into JSON; on Android the record is handed over
    // unencoded.
    use<HostCalls>().async_call(kOperator, std::move(cb), encoded(request));
  }
}

Value Floater::sync_call(int action, const Value& params) {
  const Value request = request_for(action, params);
  if (on_android()) return use<HostCalls>().sync_command(kOperator, request);
  return use<HostCalls>().sync_call(kOperator, kNoReplyId, encoded(request));
}

// A host may send a code as a decimal, and a table from outside may key it as text.
Callback Floater::callback_for(const Value& callbacks, const Value& code) {
  constexpr int64_t kLeast = std::numeric_limits<int64_t>::min(), kMost = std::numeric_limits<int64_t>::max();
  // A number is rounded to a whole one, so 103.0 finds the key 103. A code that is no number, or
  // that read_count refuses, is looked up as it stands.
  const std::optional<int64_t> whole =
      code.is_number() ? read_count(Value(round_half_up(code.number_or(0))), kLeast, kMost) : std::nullopt;
  const Value key = whole ? Value(*whole) : code;
  const std::optional<std::string> text = read_key(key);
  // The key itself is tried first and its text second, so the code 103 also finds a callback
  // stored under "103". When a table holds both, the first one wins.
  return callbacks.get(key).or_if_nil(text ? callbacks[*text] : Value()).callback();
}

// Nothing when values pass unconverted.
std::optional<double> Floater::scale() const {
  if (!adjust_size_ || !on_ios()) return std::nullopt;
  const double scale = use<Sysinfo>().screen()["scale"].number_or(0);
  // A scale that is missing, zero or negative counts as none, which keeps to_points from dividing
  // by it.
  return scale > 0 ? std::optional(scale) : std::nullopt;
}

// Rounding loses the fraction, so the way there and back can be off by a little: at a scale of 2,
// 375 pixels become 188 points, and these become 376 pixels.
double Floater::to_points(double pixels) const {
  const std::optional<double> factor = scale();
  return factor ? round_half_up(pixels / *factor) : pixels;
}

double Floater::to_pixels(double points) const {
  const std::optional<double> factor = scale();
  return factor ? round_half_up(points * *factor) : points;
}

Floater::Size Floater::screen_extents() const {
  const Value screen = use<Sysinfo>().screen();
  const double width = screen[on_windows() ? "window_width" : "width"].number_or(0);
  const double height = screen[on_windows() ? "window_height" : "height"].number_or(0);
  if (on_ios()) return {width, height};

  const double shorter = std::min(width, height), longer = std::max(width, height);
  if (on_windows() && shorter <= 0) return {0, 0};
  // The sides are sorted, whichever way round they were reported: 1080 by 1920 gives 1920 by 1080,
  // unless Android says that the screen is in portrait.
  return on_android() && screen["is_portrait"].truthy() ? Size{shorter, longer} : Size{longer, shorter};
}

// Takes the size as create has already converted it. A centred place is returned without a further
// conversion; only the frame's own x and y go through to_points.
Value Floater::position_for(const Value& frame, Size size, const Value& params) const {
  if (params["use_center_per"].truthy()) {
    const Size screen = screen_extents();
    use<Log>().debug(kTag, "screen width: ", screen.width, ", height: ", screen.height);
    // A percent so large that the place is no finite number centres the window as none does.
    const auto centered = [&](double extent, std::string_view percent, double length) {
      // The percent places the window's centre, so half the length is taken off: an extent of
      // 1920, 50 percent and a length of 400 give 960 - 200 = 760.
      const auto place = [&](double per) { return std::floor(extent * per / 100 - length / 2); };
      const double given = place(finite_or(params[percent], kCenterPercent));
      return std::isfinite(given) ? given : place(kCenterPercent);
    };
    // Without a usable screen size there is nothing to centre on, and the frame's own place below
    // is used.
    if (screen.width > 0 && screen.height > 0 && std::isfinite(screen.width) &&
        std::isfinite(screen.height)) {
      return map({{"x", centered(screen.width, "center_x_per", size.width)},
                  {"y", centered(screen.height, "center_y_per", size.height)}});
    }
  }
  return map({{"x", to_points(finite_or(frame["x"], 0))}, {"y", to_points(finite_or(frame["y"], 0))}});
}

void Floater::describe(Exports& exports) {
  exports.function("create", &Floater::create);
  exports.function("show", &Floater::show);
  exports.function("hide", &Floater::hide);
  exports.function("destroy", &Floater::destroy);
  exports.function("reload", &Floater::reload);
  exports.function("open_url", &Floater::open_url);
  exports.function("set_draggable", &Floater::set_draggable);
  exports.function("call_js", &Floater::call_js);
  exports.function("get_frame", &Floater::get_frame);
  exports.function("set_frame", &Floater::set_frame);
  exports.function("resize", &Floater::resize);
  exports.function("reposition", &Floater::reposition);
  exports.function("async_call", &Floater::async_call);
  exports.function("sync_call", &Floater::sync_call);
  // Scripts need these numbers for async_call and sync_call, and those of Event as the keys of
  // `callbacks`.
  exports.constant("Action", action_table());
  exports.constant("Event", event_table());
}

}  // namespace vuvodez
