// Voice clips, which the host records into its record directory and plays back. The host's replies reach the
// callbacks as they are, failures included. A PC only plays, and never tells when a clip ends.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class Media final : public Module {
 public:
  // What a phone records with where the options are silent. The first two are also upper bounds.
  static constexpr int DEFAULT_MAX_FILESIZE = 5 * 1024 * 1024;
  static constexpr int DEFAULT_MAX_DURATION = 180'000;  // Milliseconds.
  static constexpr int DEFAULT_SAMPLING_RATE = 16000;
  static constexpr int DEFAULT_ENCODING_BIT_RATE = 16000;
  static constexpr int DEFAULT_BIT_DEPTH_RATE = 16;
  static constexpr int DEFAULT_CHANNEL = 1;
  static constexpr int DEFAULT_AMR_NB_ENCODING_BIT_RATE = 12200;
  static constexpr int DEFAULT_AMR_WB_ENCODING_BIT_RATE = 18250;

  explicit Media(Sdk& sdk);
  void load() override;

  // start_record(opt, cb). Size and length are capped, and parameters that AMR cannot have are an Error. On
  // Android `opt.volume_cb(decibels, level)` follows the input. A PC answers ({succ = false, code = -1, msg},
  // "") at the next tick.
  Hookable<void(Value, Callback)> start_record;
  // The reply carries the clip as `bytes`. A PC answers {succ = false, code = -1, msg, bytes = ""}.
  void stop_record(const Value& opt, Callback cb);

  // `opt.finish_cb()` runs when the clip has ended.
  void start_play(const Value& opt, Callback cb);
  void stop_play(const Value& opt, Callback cb);

  void remove(const Value& opt, Callback cb);
  Value get_record_dir();

  void describe(Exports& exports) override;

 private:
  struct Operation {
    std::string_view command;   // Android
    std::string_view function;  // iOS and Windows
  };

  void record(Value opt, Callback cb);
  void check_amr(const Value& request);
  int64_t send(Operation operation, const Value& request, Callback cb);
  void send_options(Operation operation, const Value& opt, Callback cb);
  void on_level(int64_t id, std::string_view text);
  void on_played(int64_t id);

  // By the reply id of the start.
  std::map<int64_t, Callback> level_listeners_;
  std::map<int64_t, Callback> finish_listeners_;
};

}  // namespace vuvodez
