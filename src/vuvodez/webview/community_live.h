// Follows the live floater for the community pages, which replace it when they open, and hands its events to
// one callback per business type as (event, {biz_type, is_open}).
#pragma once

#include <map>
#include <string>

#include "vuvodez/core/module.h"

namespace vuvodez {

class CommunityLive final : public Module {
 public:
  using Module::Module;

  // Replaces the type's callback. Until the first one is given, no floater is known to exist.
  void follow(const std::string& biz_type, Callback on_live_callback);

  // A page is about to open. The floater goes, and until its end is passed on the page counts as open.
  void make_way(bool is_from_floater);
  // The page was hidden or closed, and is no longer on its way.
  void end_opening() { is_opening_over_live_ = false; }
  // Destroys the floater if there is one.
  void clear();

 private:
  void on_changed(const Value& event, bool disable_live_event);

  std::map<std::string, Callback> callbacks_;
  bool has_floater_ = false;
  bool is_opening_over_live_ = false;
  Callback handler_ = [this](const Value& event, const Value& disable_live_event) {
    on_changed(event, disable_live_event.is_true());
  };
};

}  // namespace vuvodez
