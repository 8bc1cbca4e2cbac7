/*
 * Drives recording and playback through the SDK against a simulated host, then reads back what the
 * host was sent and what the callbacks got. A test calls Media, lets the clock run with settle()
 * or wait(), and checks the calls that its Spy objects took. The fixtures split the work by
 * platform: recording runs on mobile, broken events and replies on Android, the unsupported
 * answers on Windows, and playback on every OS.
 */
#include "vuvodez/platform/media.h"

#include <limits>

#include "sandbox/host/media_service.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/json.h"

namespace vuvodez::test {
namespace {

class MediaTest : public SdkTest {
 protected:
  Media& media() { return use<Media>(); }
  // The same request leaves as a command on Android and as a function elsewhere, so a caller gives
  // both names. The options are the first argument of the latest call, and back() needs at least
  // one such call to have been made.
  Value last_request(std::string_view command, std::string_view function) {
    return json::decode_if_text(host().calls(os() == Os::kAndroid ? command : function).back()[0]);
  }
};
VUVODEZ_ON_EVERY_OS(MediaTest);

class RecordingTest : public MediaTest {};
VUVODEZ_ON_MOBILE(RecordingTest);

TEST_P(RecordingTest, CompletesAndCapsTheOptions) {
  // Each pair holds the options given and the fields that must be sent. A file size of 10485760
  // comes down to 5242880, while a duration of 0 goes out as 0 and not as the default 180000. A
  // missing bit rate follows the format and the sampling rate: 18250 for amr at 16000, 12200 at
  // 8000, 16000 for aac at 44100. A given 7950 stays.
  const std::pair<const char*, const char*> cases[] = {
      {"null",
       R"({"filename":"noname","format":"amr","max_filesize":5242880,"max_duration":180000,"sampling_rate":16000,
                   "encoding_bit_rate":18250,"bit_depth_rate":16,"channel":1,"volume_trace_period":200,"trace_volume":false})"},
      {R"({"max_filesize":10485760,"max_duration":0})", R"({"max_filesize":5242880,"max_duration":0})"},
      {R"({"sampling_rate":8000})", R"({"encoding_bit_rate":12200})"},
      {R"({"sampling_rate":8000,"encoding_bit_rate":7950})", R"({"encoding_bit_rate":7950})"},
      {R"({"format":"aac","sampling_rate":44100,"channel":2})",
       R"({"encoding_bit_rate":16000,"channel":2})"}};
  for (const auto& [options, sent] : cases) {
    media().start_record(json::decode(options));
    EXPECT_TRUE(includes(last_request("MEDIA_START_RECORD", "media_start_record"), sent)) << options;
  }
}

TEST_P(RecordingTest, RefusesWhatAmrCannotRecord) {
  const std::pair<const char*, std::string> cases[] = {
      {R"({"sampling_rate":44100,"channel":2})", "sampling_rate should be 8000 or 16000"},
      {R"({"bit_depth_rate":8})", "bit_depth_rate should be 16"},
      {R"({"channel":2})", "channel should be 1"}};
  for (const auto& refused : cases) {
    EXPECT_EQ(error_of([&] { media().start_record(parse(refused.first)); }),
              "when format is amr, " + refused.second);
  }
  // Neither name reached the host, so the options are checked before anything is sent.
  EXPECT_TRUE(host().calls("MEDIA_START_RECORD").empty() && host().calls("media_start_record").empty());
}

TEST_P(RecordingTest, RecordsAClipAndFollowsItsLevel) {
  const Spy levels, stopped, deleted;
  media().start_record(map({{"filename", "hello"}, {"volume_cb", levels}}));
  for (const double level : {100.0, 0.0}) host().service<MediaService>().speak(level);
  media().stop_record({}, stopped);
  call("vuvodez", "Media.delete", {map({{"filename", "hello"}}), deleted});
  settle();
  EXPECT_EQ(stopped.only()[0]["bytes"], MediaService::kClip);
  EXPECT_EQ(deleted.only()[0]["succ"], true);
  EXPECT_TRUE(media().get_record_dir().has_text());

  // Off Android the clip is recorded too, but volume_cb gets no call.
  ASSERT_EQ(levels.count(), os() == Os::kAndroid ? 2u : 0u);
  if (os() != Os::kAndroid) return;
  // A level is a pair of decibels and raw volume: 20 * log10(100) is 40. A raw volume of 0 gives
  // minus infinity, which a volume_cb must be able to take.
  EXPECT_EQ(show(levels.calls()[0]), "[40,100]");
  EXPECT_EQ(levels.last()[0], -std::numeric_limits<double>::infinity());
}

using AndroidMediaTest = SdkTestOn<Os::kAndroid>;

TEST_F(AndroidMediaTest, IgnoresLevelEventsThatAreBrokenOrLate) {
  host().async_command("MEDIA_START_RECORD", [this](const Command&, Reply reply) {
    // The events go out under the id of the start request. The first two hold no volume and the
    // last comes after the stop, so only the volume of 10 is told, as 20 * log10(10) = 20.
    for (const char* event : {"rubbish", "{}", R"({"volume":10})", R"({"stop":true})", R"({"volume":1})"}) {
      host().post("MEDIA_RECORD", {reply.id(), event, ""});
    }
  });
  const Spy levels;
  use<Media>().start_record(map({{"volume_cb", levels}}));
  settle();
  EXPECT_EQ(show(levels.only()), "[20,10]");
}

TEST_F(AndroidMediaTest, AStopReplyThatDoesNotDecodeStillCarriesTheClip) {
  host().async_command("MEDIA_STOP_RECORD", [](const Command&, Reply reply) {
    // The first value does not decode as the result, yet the clip in the second still reaches the
    // callback, without a succ field.
    reply.values({"rubbish", "clip"});
  });
  const Spy stopped;
  use<Media>().stop_record({}, stopped);
  settle();
  EXPECT_EQ(show(stopped.only()), R"([{"bytes":"clip"}])");
}

class PcMediaTest : public MediaTest {};
VUVODEZ_ON(PcMediaTest, Os::kWindows);

// A PC records nothing, and says so at the next tick.
TEST_P(PcMediaTest, RecordingAnswersThatItIsNotSupported) {
  const Spy started, stopped;
  media().start_record(map(), started);
  media().stop_record({}, stopped);
  EXPECT_EQ(started.count() + stopped.count(), 0u);
  settle();
  EXPECT_EQ(show(started.only()),
            R"([{"code":-1,"msg":"start_record is not supported on this OS","succ":false},""])");
  EXPECT_EQ(show(stopped.only()),
            R"([{"bytes":"","code":-1,"msg":"stop_record is not supported on this OS","succ":false}])");
}

TEST_P(MediaTest, PlaysAClipAndTellsOnceWhenItEnds) {
  const Spy started, finished, stopped;
  media().start_play(map({{"format", "auto"}, {"finish_cb", finished}}), started);
  // The clip plays to its end here, so the stop that follows answers succ false.
  wait(MediaService::kPlayingTime);
  media().stop_play({}, stopped);
  settle();

  const Value request = last_request("MEDIA_START_PLAY", "media_start_play");
  EXPECT_TRUE(includes(request, R"({"filename":"noname","format":"amr","volume":1})"));
  EXPECT_EQ(request.has("volume_multiplier"), os() == Os::kIos);
  EXPECT_EQ(started.only()[0]["succ"], true);
  EXPECT_EQ(stopped.only()[0]["succ"], false);
  // The end is told once, by the clip running out, and the later stop does not tell it again.
  EXPECT_EQ(finished.count(), os() == Os::kWindows ? 0u : 1u);
}

}  // namespace
}  // namespace vuvodez::test
