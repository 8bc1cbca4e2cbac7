// `asset_download_odr`: downloads the game's on-demand-resource tags on iOS while the game streams, one tag
// after another, turns tag progress into bytes by the configured tag sizes, remembers the bytes of each tag
// for the app version across restarts, and holds a start that comes while the download is paused.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/held_changes.h"
#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

namespace ODR_DOWNLOAD_STATE {
inline constexpr std::string_view STATE_PAUSE = "pause";
inline constexpr std::string_view STATE_RESUME = "resume";
inline constexpr std::string_view STATE_DOWNLOADING = "downloading";
}  // namespace ODR_DOWNLOAD_STATE

namespace ODR_CACHE_KEY {
inline constexpr std::string_view VERSION_NAME = "ver_name";
inline constexpr std::string_view RECORD = "load_record";
}  // namespace ODR_CACHE_KEY

class AssetDownloadOdr final : public Module {
 public:
  using Module::Module;

  void init();
  // Downloads every tag: ok_cb() once all have loaded, fail_cb(code, text) for each error reported until
  // then. A call while paused waits for the resume; a later one replaces it.
  void download_assets(const Value& need_down_tags, const Value& total_size, const Value& cur_down_size,
                       Callback ok_cb, Callback fail_cb);
  // The bytes of the stored record when it belongs to the current app version, else 0.
  double get_downloaded_size();
  // (downloaded bytes, total bytes); the one listener.
  void register_download_progress_changed(Callback listener) { progress_listener_ = std::move(listener); }
  // Priorities change nothing while one tag loads at a time.
  void update_with_config(const Value&) {}
  // The size of a tag in the configuration: "on_demand" first, then "fast_follow"; else 0.
  double tag_size(const Value& tag);

  void describe(Exports& exports) override;

 private:
  struct Task {
    Value tags, total_size, cur_down_size;
    Callback ok_cb, fail_cb;
  };

  void start(Task task);
  void next_tag(Generation::Mark loop);
  void check_finish();
  void on_progress(const Value& tag, const Value& progress);
  void on_error(const Value& tag, const Value& code, const Value& message);
  void on_pause(bool is_pause);
  // The stored record, read once. While the store cannot be read, what is recorded meanwhile is held and
  // not stored; it joins the stored record at the first read that succeeds.
  Value& record();
  void save_record();
  void stat(std::string_view action, const Value& type = {}, const Value& result = {},
            const Value& params = {});

  std::optional<std::string> state_;
  bool paused_ = true;
  bool finished_ = false;
  Callback ok_cb_, fail_cb_;
  Value remaining_ = list();
  size_t finished_count_ = 0;
  size_t tag_count_ = 0;
  double current_ = 0;
  double total_ = 0;
  std::map<std::string, double, std::less<>> tag_bytes_;
  std::optional<Task> held_;
  Callback progress_listener_;
  Callback pause_listener_, observer_, error_handler_;
  Generation loops_;
  Value record_;  // The stored record with the changes since; while it cannot be read, those changes.
  HeldChanges<std::string, Value> held_bytes_;  // By tag.
  LazyKeyStore store_{sdk(), "CLOUD_GAME_RES_DOWNLOAD_INFO", {.is_json = true, .permanent = false}};
};

}  // namespace vuvodez
