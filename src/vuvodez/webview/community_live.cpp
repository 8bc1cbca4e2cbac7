/*
 * Tracks, from the events that Live publishes, whether a live window exists and whether a
 * community page is about to take its place, and passes the events that are not disabled on to the
 * callbacks.
 */
#include "vuvodez/webview/community_live.h"

#include <utility>

#include "vuvodez/runtime/topics.h"
#include "vuvodez/webview/community.h"
#include "vuvodez/webview/live.h"

namespace vuvodez {

void CommunityLive::follow(const std::string& biz_type, Callback on_live_callback) {
  callbacks_[biz_type] = std::move(on_live_callback);
  use<Topics>().subscribe(topic::live_floater::ON_CHANGED, handler_);
}

void CommunityLive::make_way(bool is_from_floater) {
  if (!is_from_floater && !has_floater_) return;
  // Set before the request, so that it already stands when the close event arrives.
  is_opening_over_live_ = true;
  use<Live>().destroy();
}

void CommunityLive::clear() {
  if (has_floater_) use<Live>().destroy();
  end_opening();
}

void CommunityLive::on_changed(const Value& event, bool disable_live_event) {
  const bool is_destroyed = event == Live::LIVE_EVENT::ON_LIVE_DESTROY;
  if (event.truthy() && !disable_live_event) {
    for (const auto& [biz_type, callback] : callbacks_) {
      const bool is_open = use<Community>().is_opened_biz(biz_type) || is_opening_over_live_;
      callback(event, map({{"biz_type", biz_type}, {"is_open", is_open}}));
      if (is_destroyed) end_opening();
    }
  }
  // A hidden window still exists, so only the close event clears this, even when the event is
  // disabled for the callbacks.
  has_floater_ = !is_destroyed;
}

}  // namespace vuvodez
