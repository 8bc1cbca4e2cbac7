#include "sandbox/host/floater_service.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/json.h"

namespace vuvodez::sandbox {
namespace {

constexpr std::string_view kOperator = "FLOATER";

enum Action {
  kCreate = 1,
  kShow,
  kHide,
  kDestroy,
  kOpenUrl,
  kReload,
  kSize,
  kPosition,
  kDraggable,
  kCallJs,
  kFrame,
  kSetFrame,
};

constexpr int kShown = 101, kHidden = 102, kClosed = 103, kResized = 104, kMoved = 105;
constexpr int kLoadStarted = 301, kLoadFinished = 302;

}  // namespace

void FloaterService::install() {
  if (host_.os() == Os::kAndroid) {
    host_.async_command(kOperator,
                        [this](const Command& command, Reply reply) { reply.json(serve(command.params)); });
    host_.sync_command(kOperator, [this](const Command& command) { return serve(command.params); });
    return;
  }
  // One function for both kinds of call: the reply id -1 asks for the answer at once.
  host_.sync_function(kOperator, [this](int64_t id, std::string_view request) -> Value {
    const Value answer = serve(json::decode(request));
    if (id == -1) return json::encode(answer);
    const Reply reply(host_, std::string(kOperator), id);
    host_.os() == Os::kIos ? reply.values({json::encode(answer)}) : reply.json(answer);
    return {};
  });
}

void FloaterService::report(int event, const Value& data) {
  host_.post("MIVO_FLOATER_EVENT", {event, json::encode(data), ""});
}

Value FloaterService::serve(const Value& request) {
  const int64_t action = request["action"].integer_or(0);
  require(action >= kCreate && action <= kSetFrame, "unknown floater action");
  requests_.push_back(request);
  if (action == kCreate) create(request);
  if (!window_) return map();

  switch (action) {
    case kShow:
    case kHide:
      window_->is_visible = action == kShow;
      report(action == kShow ? kShown : kHidden);
      break;
    case kDestroy:
      window_.reset();
      report(kClosed);
      break;
    case kOpenUrl:
      window_->url = request["url"].text();
      [[fallthrough]];
    case kReload:
      load_page();
      break;
    case kSize:
    case kPosition:
    case kSetFrame:
      change_frame(request);
      break;
    case kDraggable:
      window_->is_draggable = request["draggable"].is_true();
      break;
    case kCallJs:
      return map({{"result", run_script(request["script"].text())}});
    case kFrame:
      return window_->frame;
  }
  return map();
}

void FloaterService::create(const Value& request) {
  require(request["url"].is_text() && request["size"].is_map() && request["pos"].is_map(),
          "malformed floater");
  const Value frame = map();
  frame.update(request["pos"]);
  frame.update(request["size"]);
  window_ = Window{request["url"].text(), request["window_type"].text(), request["params"], frame};
  load_page();
}

// A page that has just loaded plays with its sound on.
void FloaterService::load_page() {
  window_->is_muted = false;
  window_->is_playing = true;
  report(kLoadStarted, map({{"url", window_->url}}));
  report(kLoadFinished, map({{"url", window_->url}}));
}

void FloaterService::change_frame(const Value& request) {
  for (std::string_view key : {"x", "y", "width", "height"}) {
    if (request.has(key)) window_->frame.set(key, request[key]);
  }
  if (request.has("width")) report(kResized, window_->frame);
  if (request.has("x")) report(kMoved, window_->frame);
}

// The script's value, as text.
Value FloaterService::run_script(const std::string& script) {
  window_->scripts.push_back(script);
  if (script == "vuvoDezGetPlayStatus();") return window_->is_playing ? "1" : "0";
  if (script == "vuvoDezMute();") window_->is_muted = true;
  if (script == "vuvoDezUnmute();") window_->is_muted = false;
  if (script == "vuvoDezPlay();") window_->is_playing = true;
  if (script == "vuvoDezPause();") window_->is_playing = false;
  return {};
}

}  // namespace vuvodez::sandbox
