#include "vuvodez/platform/media.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/json_text.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr int kNarrowband = 8000, kWideband = 16000;  // Hz
constexpr int kLevelPeriod = 200;                     // Milliseconds.
constexpr int kPcEncodingBitRate = 16;
constexpr int kNotRecorded = -1;

// What a PC, which records nothing, answers at the next tick: a host's failed reply.
Value not_recorded(std::string_view operation) {
  return map(
      {{"succ", false}, {"code", kNotRecorded}, {"msg", concat(operation, " is not supported on this OS")}});
}

Value capped(const Value& given, int limit) {
  return given.is_number() && *given.number() <= limit ? given : limit;
}

template <class Rates>
Value rate_among(const Rates& rates, const Value& given, int fallback) {
  return std::find(rates.begin(), rates.end(), given.integer_or(0)) != rates.end() ? given : fallback;
}

}  // namespace

Media::Media(Sdk& sdk) : Module(sdk), start_record(this, &Media::record) {}

void Media::load() {
  if (on_android())
    sdk().register_cb("MEDIA_RECORD", [this](int64_t id, std::string_view text) { on_level(id, text); });
  if (!on_windows()) sdk().register_cb("MEDIA_PLAY", [this](int64_t id) { on_played(id); });
}

void Media::record(Value opt, Callback cb) {
  if (on_windows()) return use<HostCalls>().answer_later(std::move(cb), {not_recorded("start_record"), ""});
  const Callback volume_cb = opt["volume_cb"].callback();
  const Value request = map({
      {"filename", opt["filename"].or_else("noname")},
      {"format", opt["format"].or_else("amr")},
      {"max_filesize", capped(opt["max_filesize"], DEFAULT_MAX_FILESIZE)},
      {"max_duration", capped(opt["max_duration"], DEFAULT_MAX_DURATION)},
      {"sampling_rate", opt["sampling_rate"].or_else(DEFAULT_SAMPLING_RATE)},
      {"encoding_bit_rate", opt["encoding_bit_rate"].or_else(DEFAULT_ENCODING_BIT_RATE)},
      {"bit_depth_rate", opt["bit_depth_rate"].or_else(DEFAULT_BIT_DEPTH_RATE)},
      {"channel", opt["channel"].or_else(DEFAULT_CHANNEL)},
      {"show_permission_request", on_android() ? opt["show_permission_request"].or_if_nil(true) : Value()},
      {"volume_trace_period", opt["volume_trace_period"].or_else(kLevelPeriod)},
      {"trace_volume", static_cast<bool>(volume_cb)},
  });
  if (request["format"] == "amr") check_amr(request);

  const int64_t id = send({"MEDIA_START_RECORD", "media_start_record"}, request, std::move(cb));
  if (on_android() && volume_cb) level_listeners_[id] = volume_cb;
}

// A bit rate that is none of the codec's modes is replaced rather than refused.
void Media::check_amr(const Value& request) {
  if (on_ios()) use<Log>().plain("sampling_rate: ", request["sampling_rate"]);
  const int64_t sampling_rate = request["sampling_rate"].integer_or(0);
  require(sampling_rate == kNarrowband || sampling_rate == kWideband,
          "when format is amr, sampling_rate should be 8000 or 16000");
  require(request["bit_depth_rate"] == Value(16), "when format is amr, bit_depth_rate should be 16");
  require(request["channel"] == Value(1), "when format is amr, channel should be 1");

  const Value rate = request["encoding_bit_rate"];
  request.set("encoding_bit_rate", sampling_rate == kNarrowband
                                       ? rate_among(AMR_NB_BIT_RATE, rate, DEFAULT_AMR_NB_ENCODING_BIT_RATE)
                                       : rate_among(AMR_WR_BIT_RATE, rate, DEFAULT_AMR_WB_ENCODING_BIT_RATE));
}

void Media::stop_record(const Value& opt, Callback cb) {
  if (on_windows()) {
    const Value reply = not_recorded("stop_record");
    reply.set("bytes", "");
    return use<HostCalls>().answer_later(cb, {reply});
  }
  send_options({"MEDIA_STOP_RECORD", "media_stop_record"}, opt, [cb](const Value& reply, const Value& clip) {
    const Value result = table_or_empty(reply);
    result.set("bytes", clip);
    cb(result);
  });
}

void Media::start_play(const Value& opt, Callback cb) {
  const Value request = map({{"filename", opt["filename"].or_else("noname")},
                             {"format", opt["format"] == "auto" ? "amr" : opt["format"]},
                             {"volume", opt["volume"].or_else(1.0)}});
  if (on_ios()) {
    request.set("audio_category", opt["audio_category"]);
    request.set("volume_multiplier", opt["volume_multiplier"].or_else(1));
  }
  const int64_t id = send({"MEDIA_START_PLAY", "media_start_play"}, request, std::move(cb));
  if (!on_windows() && opt["finish_cb"].is_callback()) finish_listeners_[id] = opt["finish_cb"].callback();
}

void Media::stop_play(const Value& opt, Callback cb) {
  send_options({"MEDIA_STOP_PLAY", "media_stop_play"}, opt, std::move(cb));
}

void Media::remove(const Value& opt, Callback cb) {
  send_options({"MEDIA_DELETE", "media_delete"}, opt, std::move(cb));
}

Value Media::get_record_dir() {
  if (on_android()) return use<HostCalls>().sync_command("MEDIA_RECORD_DIR")["path"];
  return on_ios() ? use<HostCalls>().sync_call("media_record_dir") : Value();
}

int64_t Media::send(Operation operation, const Value& request, Callback cb) {
  if (on_android()) return use<HostCalls>().async_command(operation.command, request, std::move(cb));
  return use<HostCalls>().async_call(operation.function, on_ios() ? decoding(cb) : cb, JsonRecord{request});
}

// A PC host takes the caller's own options as a record, not as text.
void Media::send_options(Operation operation, const Value& opt, Callback cb) {
  if (on_windows()) {
    use<HostCalls>().async_call(operation.function, std::move(cb), opt.or_else(map()));
  } else {
    send(operation, opt.or_else(map()), std::move(cb));
  }
}

void Media::on_level(int64_t id, std::string_view text) {
  const auto listener = level_listeners_.find(id);
  if (listener == level_listeners_.end()) return;
  const Value event = json::decode(text);
  if (event["stop"].truthy()) {
    level_listeners_.erase(listener);
  } else if (const auto level = event["volume"].number()) {
    const double decibels = 20 * std::log10(*level);
    use<Log>().plain("volume: ", *level, ", db: ", decibels);
    listener->second(decibels, event["volume"]);
  }
}

void Media::on_played(int64_t id) {
  if (auto listener = finish_listeners_.extract(id)) listener.mapped()();
}

void Media::describe(Exports& exports) {
  exports.constant("DEFAULT_MAX_FILESIZE", DEFAULT_MAX_FILESIZE);
  exports.constant("DEFAULT_MAX_DURATION", DEFAULT_MAX_DURATION);
  exports.constant("DEFAULT_SAMPLING_RATE", on_windows() ? kNarrowband : DEFAULT_SAMPLING_RATE);
  exports.constant("DEFAULT_ENCODING_BIT_RATE",
                   on_windows() ? kPcEncodingBitRate : DEFAULT_ENCODING_BIT_RATE);
  exports.constant("DEFAULT_CHANNEL", DEFAULT_CHANNEL);
  if (!on_windows()) {
    exports.constant("DEFAULT_BIT_DEPTH_RATE", DEFAULT_BIT_DEPTH_RATE);
    exports.constant("DEFAULT_AMR_NB_ENCODING_BIT_RATE", DEFAULT_AMR_NB_ENCODING_BIT_RATE);
    exports.constant("DEFAULT_AMR_WB_ENCODING_BIT_RATE", DEFAULT_AMR_WB_ENCODING_BIT_RATE);
  }
  exports.function("start_record", start_record);
  exports.function("stop_record", &Media::stop_record);
  exports.function("start_play", &Media::start_play);
  exports.function("stop_play", &Media::stop_play);
  exports.function("delete", &Media::remove);
  exports.function("get_record_dir", &Media::get_record_dir);
}

}  // namespace vuvodez
