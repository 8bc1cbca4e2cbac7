// A microphone and a loudspeaker. Clips are real files in the record directory, with made-up content.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class MediaService final : public HostService {
 public:
  static constexpr Seconds kPlayingTime{2};
  static constexpr std::string_view kClip = "#!AMR\nvoice";

  using HostService::HostService;
  void install() override;
  void on_restart() override;

  // Reports an input level of the recording that runs. Android only.
  void speak(double level);

 private:
  struct Recording {
    int64_t id;
    std::string filename;
    bool traces_volume;
  };
  using Operation = void (MediaService::*)(const Value& request, const Reply& reply);

  void define(std::string_view command, std::string_view function, Operation operation);
  void start_record(const Value& request, const Reply& reply);
  void stop_record(const Value& request, const Reply& reply);
  void start_play(const Value& request, const Reply& reply);
  void stop_play(const Value& request, const Reply& reply);
  void remove(const Value& request, const Reply& reply);
  void end_playback();
  std::string record_dir() const;

  std::optional<Recording> recording_;
  std::optional<int64_t> playing_id_;
};

}  // namespace vuvodez::sandbox
