/*
 * Puts a live stream into the Floater and adds control of its sound and published events. create
 * wraps the caller's callbacks, so that a floater event can first restore the mute, then reaches
 * the caller and is then published. hide only shrinks the window and show brings the saved frame
 * back, and both then publish their event themselves. Sound and playback go through call_js to
 * functions that the default script defines, so a script given as `injectJS` must offer the same
 * names.
 */
#include "vuvodez/webview/live.h"

#include <array>
#include <string>
#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/webview/floater.h"
#include "vuvodez/webview/live_script.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "live";

// What a floater event means for a stream.
struct Reaction {
  int event;
  bool restores_mute;           // The page may have started its sound by itself.
  std::string_view live_event;  // Empty for none.
};

// Drives both wrap_callbacks and live_event_map. A row without a live event is wrapped for the
// mute only and is left out of the exported map.
constexpr std::array<Reaction, 4> kReactions{{
    {Floater::Event::PAGE_LOAD_FINISHED, true, {}},
    {Floater::Event::SHOW, true, Live::LIVE_EVENT::ON_LIVE_SHOW},
    {Floater::Event::HIDE, false, Live::LIVE_EVENT::ON_LIVE_HIDE},
    {Floater::Event::CLOSE, false, Live::LIVE_EVENT::ON_LIVE_DESTROY},
}};

Value live_event_map() {
  Value events = map();
  for (const Reaction& reaction : kReactions) {
    if (!reaction.live_event.empty()) events.put(reaction.event, reaction.live_event);
  }
  return events;
}

}  // namespace

Value Live::LIVE_EVENT::table() {
  return map({VUVODEZ_NAMED(ON_LIVE_SHOW), VUVODEZ_NAMED(ON_LIVE_HIDE), VUVODEZ_NAMED(ON_LIVE_DESTROY)});
}

void Live::create(std::optional<std::string_view> url, const Value& frame, const Value& given_params) {
  is_muted_ = false;
  was_shown_ = false;

  const Value params = table_or_empty(given_params);
  params.set("window_type", "LIVE");
  if (!params["injectJS"].truthy()) params.set("injectJS", default_live_script(settings()));

  const Value injection = table_or_empty(params["injection"]);
  const std::string host = url::parse(url.value_or("")).host.value_or("");
  // An entry that the caller gave for this host is kept; only a missing one is added, empty.
  if (!host.empty() && !injection.has(host)) injection.set(host, map());
  params.set("injection", injection);

  // Set before the window is created, since publish sends this flag along with each event.
  disable_live_event_ = params["disable_live_event"].truthy();
  params.set("callbacks", wrap_callbacks(params["callbacks"]));
  use<Floater>().create(url, frame, params);
}

void Live::show() {
  // Only the first show after a create turns the sound on, so a later mute() survives hiding and
  // showing.
  if (!std::exchange(was_shown_, true)) unmute();
  Floater& floater = use<Floater>();
  // Without a saved frame the host is asked to show the window, and its show event leads to the
  // publishing. With one, no such request goes out, so the event is published below.
  if (!saved_frame_.is_table()) return floater.show();

  const Value frame = std::exchange(saved_frame_, Value());
  floater.resize(frame["width"].number(), frame["height"].number());
  floater.reposition(frame["x"].number(), frame["y"].number());
  publish(LIVE_EVENT::ON_LIVE_SHOW);
}

void Live::hide() {
  Floater& floater = use<Floater>();
  // A second hide in a row keeps the first frame; reading again would save the shrunken window,
  // and show could not bring the size back.
  if (!saved_frame_.is_table()) saved_frame_ = floater.get_frame();
  use<Log>().debug(kTag, "hide, saved frame: ", saved_frame_);
  floater.resize(1, 1);
  floater.reposition(0, 0);
  publish(LIVE_EVENT::ON_LIVE_HIDE);
}

void Live::destroy() {
  // A frame left behind would make the next window's first show restore it instead of asking the
  // host to show the window.
  saved_frame_ = Value();
  use<Floater>().destroy();
}

void Live::mute() {
  use<Floater>().call_js("vuvoDezMute();");
  is_muted_ = true;
}

void Live::unmute() {
  use<Floater>().call_js("vuvoDezUnmute();");
  is_muted_ = false;
}

void Live::play(bool need_refresh) {
  if (need_refresh) return use<Floater>().reload();
  use<Floater>().call_js("vuvoDezPlay();");
}

void Live::pause() { use<Floater>().call_js("vuvoDezPause();"); }

void Live::get_play_status(Callback cb) {
  use<Floater>().call_js("vuvoDezGetPlayStatus();", [cb](const Value& reply) {
    const Value status = to_number(json::decode_if_text(reply)["result"]);
    if (!status.is_nil()) cb(status);
  });
}

// Works on a copy, so that a table given to several floaters is not wrapped twice.
Value Live::wrap_callbacks(const Value& callbacks) {
  Value wrapped = shallow_copy(table_or_empty(callbacks));
  for (const Reaction& reaction : kReactions) {
    const Callback own = Floater::callback_for(callbacks, reaction.event);
    // Stored under the numeric code, which callback_for tries before the text, so the wrapper is
    // found even if the copy still holds the caller's callback under "103".
    wrapped.put(reaction.event, Callback([this, reaction, own](const Value& data) {
                  if (reaction.restores_mute) keep_muted();
                  own(data);
                  if (!reaction.live_event.empty()) publish(reaction.live_event);
                }));
  }
  return wrapped;
}

void Live::keep_muted() {
  // Before the first show a finished page load mutes the stream and sets is_muted_. That show then
  // sets was_shown_ and clears is_muted_, so the show event that follows leaves the sound on.
  if (is_muted_ || !was_shown_) mute();
}

void Live::publish(std::string_view live_event) {
  use<Topics>().publish(topic::live_floater::ON_CHANGED, live_event, disable_live_event_);
}

void Live::describe(Exports& exports) {
  exports.include(use<Floater>());
  exports.function("create", &Live::create);
  exports.function("show", &Live::show);
  exports.function("hide", &Live::hide);
  exports.function("destroy", &Live::destroy);
  exports.function("mute", &Live::mute);
  exports.function("unmute", &Live::unmute);
  exports.function("play", [this](const Value& need_refresh) { play(need_refresh.is_true()); });
  exports.function("pause", &Live::pause);
  exports.function("get_play_status", &Live::get_play_status);
  exports.constant("LIVE_EVENT", LIVE_EVENT::table());
  exports.constant("LIVE_EVENT_MAP", live_event_map());
  exports.constant("Default_InjectJS", default_live_script(settings()));
}

}  // namespace vuvodez
