// The per-tag bookkeeping of on-demand resources: `state_util`, the state of each tag, and `speed_util`, the
// download speed over the progress of the requested tags.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace TAG_STATE {
inline constexpr std::string_view AVAILABLE = "STATE_AVAILABLE";
inline constexpr std::string_view DOWNLOADING = "STATE_DOWNLOADING";
inline constexpr std::string_view NOT_LOAD = "STATE_NOT_LOAD";
}  // namespace TAG_STATE

class OdrStateUtil final : public Module {
 public:
  using Module::Module;

  // "STATE_NOT_LOAD" for a tag without a state.
  std::string get_state(const Value& tag) const;
  void set_state(const Value& tag, const Value& state);
  void print_all_tag_state();

  void describe(Exports& exports) override;

 private:
  std::map<std::string, std::string, std::less<>> states_;
};

// Bytes per second over the requested tags, measured at most once a second. Only tags requested with a
// size count.
class OdrSpeedUtil final : public Module {
 public:
  using Module::Module;

  // The timestamp is in milliseconds.
  void load_progress(const Value& tag, const Value& progress, const Value& timestamp);
  void add_request(const Value& tag, const Value& size);
  // The bytes already counted for the tag stay in the total.
  void remove_request(const Value& tag);
  double get_current_speed() const { return current_speed_; }
  // The one listener (bytes per second); a later one replaces it.
  void register_download_speed_listener(Callback listener) { listener_ = std::move(listener); }

  void describe(Exports& exports) override;

 private:
  std::map<std::string, double, std::less<>> requested_;
  std::map<std::string, double, std::less<>> loaded_;
  double total_loaded_ = 0;
  double reported_loaded_ = 0;
  double reported_time_ = 0;  // Seconds; 0 before the first measurement.
  double current_speed_ = 0;
  Callback listener_;
};

}  // namespace vuvodez
