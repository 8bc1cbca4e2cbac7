/*
 * Plays at most one clip and runs at most one recording at a time, each remembered by the id of
 * the reply that started it. Later events are posted under that id, after the start itself has
 * been answered. A recording reaches the disk only when it is stopped, while a playback ends
 * through end_playback(), whether by a stop, a newer start or its timer. A restart drops both
 * without posting anything.
 */
#include "sandbox/host/media_service.h"

#include <filesystem>
#include <fstream>

#include "sandbox/host/json_argument.h"

namespace vuvodez::sandbox {
namespace {

Value outcome(bool succ) { return map({{"succ", succ}}); }

// No name leads out of the record directory.
std::string file_name(const Value& request) {
  // Only the last part of the path stays: "../x/a.amr" becomes "a.amr".
  return std::filesystem::path(request["filename"].text()).filename();
}

}  // namespace

void MediaService::install() {
  define("MEDIA_START_PLAY", "media_start_play", &MediaService::start_play);
  if (host_.os() == Os::kWindows) {
    // Here stop and delete receive the request as a Value, while start, registered through
    // define() above, receives text that record_argument() turns into one. The return below leaves
    // Windows without recording.
    host_.async_function("media_stop_play",
                         [this](Reply reply, const Value& request) { stop_play(request, reply); });
    host_.async_function("media_delete",
                         [this](Reply reply, const Value& request) { remove(request, reply); });
    return;
  }
  define("MEDIA_START_RECORD", "media_start_record", &MediaService::start_record);
  define("MEDIA_STOP_RECORD", "media_stop_record", &MediaService::stop_record);
  define("MEDIA_STOP_PLAY", "media_stop_play", &MediaService::stop_play);
  define("MEDIA_DELETE", "media_delete", &MediaService::remove);
  if (host_.os() == Os::kAndroid) {
    host_.sync_command("MEDIA_RECORD_DIR", [this](const Command&) { return map({{"path", record_dir()}}); });
  } else {
    host_.sync_function("media_record_dir", [this] { return record_dir(); });
  }
}

void MediaService::define(std::string_view command, std::string_view function, Operation operation) {
  if (host_.os() == Os::kAndroid) {
    host_.async_command(command, [this, operation](const Command& sent, Reply reply) {
      (this->*operation)(sent.params, reply);
    });
  } else {
    host_.async_function(function, [this, operation](Reply reply, std::string_view request) {
      (this->*operation)(record_argument(request), reply);
    });
  }
}

void MediaService::on_restart() {
  recording_.reset();
  playing_id_.reset();
}

void MediaService::speak(double level) {
  if (!recording_ || !recording_->traces_volume || host_.os() != Os::kAndroid) return;
  host_.post("MEDIA_RECORD", {recording_->id, json::encode(map({{"volume", level}})), ""});
}

void MediaService::start_record(const Value& request, const Reply& reply) {
  // A second start is refused and the running recording goes on untouched.
  if (recording_) return reply.json(outcome(false));
  recording_ = Recording{reply.id(), file_name(request), request["trace_volume"].is_true()};
  reply.json(outcome(true));
}

void MediaService::stop_record(const Value&, const Reply& reply) {
  if (!recording_) return reply.json(outcome(false));
  // Takes the recording out and clears the member in one step, so the service is free for the next
  // start.
  const Recording recording = *std::exchange(recording_, std::nullopt);
  // A file stream does not create missing folders, so the directory has to exist first.
  std::filesystem::create_directories(record_dir());
  std::ofstream(record_dir() + "/" + recording.filename, std::ios::binary) << kClip;
  if (host_.os() == Os::kAndroid) host_.post("MEDIA_RECORD", {recording.id, R"({"stop":true})", ""});
  reply.json(outcome(true), kClip);
}

void MediaService::start_play(const Value& request, const Reply& reply) {
  // Must run before the new id is stored, so that the end of the older clip is posted under the
  // older id.
  end_playback();
  playing_id_ = reply.id();
  host_.after(kPlayingTime, [this, id = reply.id()] {
    // The timer may outlive its clip. If clip 7 starts at 0 s and clip 8 at 1 s, the timer of 7
    // finds 8 at 2 s and does nothing; 8 ends at 3 s.
    if (playing_id_ == id) end_playback();
  });
  reply.json(outcome(true));
}

void MediaService::stop_play(const Value&, const Reply& reply) {
  // Answered before the playback ends, because end_playback() clears the id that decides the
  // outcome.
  reply.json(outcome(playing_id_.has_value()));
  end_playback();
}

void MediaService::remove(const Value& request, const Reply& reply) {
  const std::string path = record_dir() + "/" + file_name(request);
  std::error_code failure;
  // The check for a regular file matters because remove() would also delete an empty directory. A
  // missing file gives succ false, and the error code keeps both calls from throwing.
  reply.json(
      outcome(std::filesystem::is_regular_file(path, failure) && std::filesystem::remove(path, failure)));
}

void MediaService::end_playback() {
  if (playing_id_ && host_.os() != Os::kWindows) host_.post("MEDIA_PLAY", {*playing_id_, "{}", ""});
  playing_id_.reset();
}

std::string MediaService::record_dir() const { return host_.options().data_dir + "/records"; }

}  // namespace vuvodez::sandbox
