// `native.modules.cloud_game`: cloud play for a native game that keeps its own downloader. The cloud flow's
// questions to that downloader, and its notices, reach the game as events on one listener; the game answers
// through the `notify_` functions.
#pragma once

#include <vector>

#include "vuvodez/core/module.h"

namespace vuvodez {

class NativeCloudGame final : public Module {
 public:
  using Module::Module;

  // cb(reply record {available: true}).
  void is_cloud_game_available(Callback cb);
  // cb(reply record {result_code}): 0 when cloud play started, 1 when it failed.
  void start_cloud_game(Callback cb);
  // The first call hands the game's downloader to the cloud flow; later ones only replace the listener.
  void register_cloud_event_listener(Callback listener);
  // Answers every open progress question with the record.
  void notify_download_progress(const Value& progress);
  // Answers every open speed question with the record.
  void notify_actual_download_speed(const Value& speed);
  void notify_set_speed_result(const Value& result);
  void notify_download_finish();
  // Tells the game the cloud flow's speed limit, in kbit/s.
  void cb_set_download_speed(const Value& max_speed);
  // cb(true, entered text) or cb(false, code, message).
  void show_input_method(const Value& params, Callback cb);

  void describe(Exports& exports) override;

 private:
  void send_event(Value event);
  // Keeps the question; the first open one asks the game.
  void ask(std::vector<Callback>& questions, const Callback& question, std::string_view event_type);
  void answer(std::vector<Callback>& questions, const Value& record, std::string_view what);

  Callback listener_;
  bool is_handed_over_ = false;
  std::vector<Callback> progress_questions_;
  std::vector<Callback> speed_questions_;
};

}  // namespace vuvodez
