// The chat connection: frames, bursts of them, the word filter and an idle chat tick.
#include <algorithm>
#include <chrono>
#include <string>

#include "bench/bench_game.h"
#include "bench/heap.h"
#include "bench/measure.h"
#include "sandbox/backend/chat_server.h"
#include "sandbox/host/socket_service.h"
#include "vuvodez/chat/block/word_filter.h"
#include "vuvodez/chat/chat_data_pack.h"
#include "vuvodez/chat/chat_protocol.h"
#include "vuvodez/chat/chat_server.h"
#include "vuvodez/chat/chat_token.h"
#include "vuvodez/chat/push_dispatcher.h"
#include "vuvodez/chat/role_chat.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/json.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/libs/gzip.h"
#include "vuvodez/runtime/init.h"

namespace vuvodez::bench {
namespace {

using Stopwatch = std::chrono::steady_clock;
constexpr std::string_view kKey = "0123456789abcdef";

Value kilobyte_body() {
  std::string text;
  for (int i = 0; text.size() < 900; ++i) text += "message " + std::to_string(i * 7919 % 1000) + " ";
  return map({{"cmd", "info_msg"}, {"session_id", "7001:7002"}, {"text", text}});
}

void give_chat_token(Sdk& sdk) {
  sdk.use<ChatTokenUtil>().update_token_data(
      map({{"chat_token", "t"},
           {"chat_token_info", map({{"key", kKey}, {"expire_time", int64_t{4000000000}}})}}));
  sdk.use<ChatDataPack>().init();
}

// Turns on compression for what `sender` packs, as a deflated frame from the server does.
void start_deflating(Sdk& sender) {
  ZlibStream deflate = ZlibStream::deflate();
  const std::string chunk = chat_protocol::encode_header(map({{"content_encoding", "deflate"}}));
  std::string plain{static_cast<char>(chunk.size() >> 8), static_cast<char>(chunk.size() & 0xFF)};
  plain += chunk + *deflate.feed("{}", ZlibStream::Flush::kSync);
  const Crypt& crypt = sender.use<Crypt>();
  require(sender.use<ChatDataPack>().unpack_data(*crypt.rc4_run(crypt.rc4_key(kKey), plain)).has_value(),
          "the deflated frame did not decode");
}

// One frame of a connection that deflates, sent by one SDK and read by another: pack_data and unpack_data.
class FrameRound {
 public:
  FrameRound() {
    give_chat_token(client_.sdk());
    give_chat_token(server_.sdk());
    start_deflating(client_.sdk());
  }
  void operator()() {
    const std::string_view frame = sending_.pack_data(parts_);
    benchmark::DoNotOptimize(receiving_.unpack_data(frame.substr(4)));
  }

 private:
  BenchGame client_{Os::kAndroid}, server_{Os::kAndroid};
  const ChatFrameParts parts_{
      .content_header = map({{"codec", "json"}, {"destination", "chat"}, {"session", 12}}),
      .content_body = kilobyte_body()};
  ChatDataPack& sending_ = client_.sdk().use<ChatDataPack>();
  ChatDataPack& receiving_ = server_.sdk().use<ChatDataPack>();
};

// zlib alone on the same body, one stream each way with a sync flush per frame, with the frame's settings
// (level 6, a 15-bit window), into buffers that keep their room so that only zlib's own work is timed.
class ZlibRound {
 public:
  void operator()() {
    packed_.clear();
    unpacked_.clear();
    require(deflate_.feed(body_, ZlibStream::Flush::kSync, packed_), "the body did not deflate");
    require(inflate_.feed(packed_, ZlibStream::Flush::kSync, unpacked_), "the body did not inflate");
    benchmark::DoNotOptimize(unpacked_.data());
  }

 private:
  const std::string body_ = *json::encode(kilobyte_body());
  ZlibStream deflate_ = ZlibStream::deflate(), inflate_ = ZlibStream::inflate();
  std::string packed_, unpacked_;
};

void chat_frame(benchmark::State& state) {
  FrameRound round;
  measure(state, [&round] { round(); });
}
BENCHMARK(chat_frame)->Repetitions(kRepetitions);

void yardstick_zlib_frame(benchmark::State& state) {
  ZlibRound round;
  measure(state, [&round] { round(); });
}
BENCHMARK(yardstick_zlib_frame)->Repetitions(kRepetitions);

// Both of the above in alternating blocks of one repetition; "ratio" is the frame's time over zlib's.
void chat_frame_paired(benchmark::State& state) {
  constexpr int kBlock = 2000;
  FrameRound frame;
  ZlibRound zlib;
  frame();
  zlib();
  state.counters["ratio"] = paired_ratio(state, frame, kBlock, zlib, kBlock);
}
BENCHMARK(chat_frame_paired)->Repetitions(kRepetitions);

// A game with chat connected and logged in.
struct ChatGame {
  ChatGame() {
    game.start();
    Sdk& sdk = game.sdk();
    sdk.use<ChatServer>().init(map({{"player_id", "7001"}}), true);
    frames();
    sdk.use<ChatServer>().login(DESTINATION::PLAYER);
    frames();
    require(sdk.use<ChatServer>().get_conn_status() == "CONNECTED", "chat did not connect");
    sdk.use<ChatPushDispatcher>().register_chat_handlers(DESTINATION::PLAYER,
                                                         [this](const Value&, const Value&) { ++pushes; });
  }
  void frames() {
    for (int i = 0; i < 50; ++i) {
      game.world().settle();
      game.sdk().use<ChatServer>().tick();
    }
  }
  sandbox::ChatStandIn& server() { return game.world().backend().service<sandbox::ChatStandIn>(); }
  BenchGame game{Os::kAndroid};
  int64_t pushes = 0;
};

void chat_frames_burst(benchmark::State& state) {
  ChatGame chat;
  const int64_t count = state.range(0);
  const Value body = map({{"cmd", "info_update_session"}, {"n", 1}});
  measure_own_time(state, [&] {
    for (int64_t i = 0; i < count; ++i) chat.server().push("7001", "chat", body);
    const auto start = Stopwatch::now();
    chat.game.sdk().use<ChatServer>().tick();
    const auto took = Stopwatch::now() - start;
    require(chat.pushes % count == 0, "a frame was lost");
    return std::chrono::duration_cast<Seconds>(took);
  });
}
BENCHMARK(chat_frames_burst)
    ->Arg(100)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(20)
    ->Repetitions(kRepetitions);

void chat_big_frame(benchmark::State& state) {
  ChatGame chat;
  chat.game.host().service<sandbox::SocketService>().faults.recv_limit = 1024;
  const Value body = map({{"cmd", "info_update_session"}, {"blob", std::string(state.range(0), 'x')}});
  measure_own_time(state, [&] {
    const int64_t before = chat.pushes;
    chat.server().push("7001", "chat", body);
    const auto start = Stopwatch::now();
    chat.game.sdk().use<ChatServer>().tick();
    const auto took = Stopwatch::now() - start;
    require(chat.pushes == before + 1, "the frame did not arrive");
    return std::chrono::duration_cast<Seconds>(took);
  });
}
BENCHMARK(chat_big_frame)->Arg(64 << 10)->Arg(4 << 20)->UseManualTime()->Iterations(3)->Repetitions(3);

void chat_idle(benchmark::State& state) {
  ChatGame chat;
  chat.game.silence_host();
  ChatServer& server = chat.game.sdk().use<ChatServer>();
  measure(state, [&] { server.tick(); });
}
BENCHMARK(chat_idle)->Repetitions(kRepetitions);

// Two roles of one world, each on a device of its own, with role chat logged in by itself.
class ChatPair {
 public:
  ChatPair() {
    for (BenchGame* game : {&first_, &second_}) {
      const Value handlers = map({{"info_chat_msg", Callback([this] { ++received_; })}});
      game->start([&handlers](Init& init) { init.chat(handlers); });
    }
    wait(10s);
    until([this] { return role_chat(first_).is_login_succ() && role_chat(second_).is_login_succ(); });
  }

  // A text from one role to the other, in turns, until its sender has the reply and the other the push.
  void exchange(int64_t index) {
    BenchGame& sender = index % 2 == 0 ? first_ : second_;
    const std::string_view to = index % 2 == 0 ? kSecondPlayer : kFirstPlayer;
    const int64_t replies = replies_, received = received_;
    RoleChat& chat = role_chat(sender);
    chat.send_text_msg("message " + std::to_string(index), chat.personal_session_id(to),
                       Callback([this](bool ok) { replies_ += ok ? 1 : 0; }));
    until([&] { return replies_ > replies && received_ > received; });
  }

  // Lets the time pass on the world's clock, in steps of at most a second, with frames between.
  void wait(std::chrono::milliseconds time) {
    for (std::chrono::milliseconds passed{0}; passed < time; passed += 1s) {
      first_.world().wait(std::min<std::chrono::milliseconds>(time - passed, 1s));
      frames();
    }
  }

  // Ends both Sdks and gives the bytes that their libraries held.
  int64_t end_sdks() { return first_.end_sdk() + second_.end_sdk(); }

 private:
  static constexpr std::string_view kFirstPlayer = "7001", kSecondPlayer = "7002";

  static RoleChat& role_chat(BenchGame& game) { return game.sdk().use<RoleChat>(); }
  // One frame of each game: the world's events, then a chat tick, as the game's frame loop calls it.
  void frames() {
    for (BenchGame* game : {&first_, &second_}) {
      game->world().settle();
      role_chat(*game).tick();
    }
  }
  template <class Done>
  void until(Done done) {
    constexpr int kMostFrames = 200;
    for (int i = 0; i < kMostFrames && !done(); ++i) frames();
    require(done(), "chat did not answer");
  }

  BenchGame first_{Os::kAndroid, BenchGame::Storage::kMemory};
  BenchGame second_{first_, std::string(kSecondPlayer), BenchGame::Storage::kMemory};
  int64_t replies_ = 0, received_ = 0;
};

// The heap that the two libraries keep after `count` messages, `between` apart, and then as long a quiet time
// as makes the session last as long as one of `length` messages: what the session keeps over time, rather
// than by message, is then the same for every count. With nothing between them, all the messages of a run
// wait for their replies and time-outs at once. The chat stand-in keeps what it was sent, so the figure is
// what ending the Sdks frees, and what is still taken once the whole world has gone, which nothing frees.
int64_t chat_bytes_after(int64_t count, int64_t length, std::chrono::milliseconds between) {
  const int64_t at_start = bytes_in_use();
  int64_t freed_by_ending = 0;
  {
    ChatPair pair;
    for (int64_t i = 0; i < count; ++i) {
      pair.exchange(i);
      if (between.count() > 0) pair.wait(between);
    }
    pair.wait(between * (length - count) + 10s);  // The time-outs of the last messages pass too.
    freed_by_ending = pair.end_sdks();
  }
  return freed_by_ending + bytes_in_use() - at_start;
}

// What 10,000 messages sent and received add to the heap that the first 1,000 leave, a tenth of a second
// apart as in a lively chat (argument 100) or in one burst (0).
void chat_heap(benchmark::State& state) {
  constexpr int64_t kFirst = 1000, kMore = 10000;
  const std::chrono::milliseconds between{state.range(0)};
  // The first session of the process also takes what then lasts for the process (key texts, the tables of
  // the thread): one before those measured leaves that out of both.
  chat_bytes_after(kFirst, kFirst, between);
  for (auto _ : state) {
    state.counters["bytes"] = static_cast<double>(chat_bytes_after(kFirst + kMore, kFirst + kMore, between) -
                                                  chat_bytes_after(kFirst, kFirst + kMore, between));
  }
}
BENCHMARK(chat_heap)->Arg(100)->Arg(0)->Iterations(1);

// A matcher of its own game, holding `count` words.
KeywordMatcher& matcher_of(BenchGame& game, int64_t count) {
  WordFilter& filter = game.sdk().use<WordFilter>();
  filter.init();
  KeywordMatcher& words = *filter.sensitive_keywords();
  for (int64_t i = 0; i < count; ++i) words.insert("word" + std::to_string(i * 7919 % 100003));
  return words;
}

// Checks a 200-byte message against 10,000 words and against 100 in alternating blocks of one repetition;
// "ratio" is the time with 10,000 words over the time with 100.
void word_filter(benchmark::State& state) {
  constexpr int kBlock = 250;
  BenchGame small_game(Os::kAndroid), large_game(Os::kAndroid);
  KeywordMatcher& small = matcher_of(small_game, 100);
  KeywordMatcher& large = matcher_of(large_game, 10000);
  std::string text;
  while (text.size() < 200) text += "a plain message with word12 in it ";
  text.resize(200);
  const auto check = [&text](KeywordMatcher& words) {
    return [&text, &words] { benchmark::DoNotOptimize(words.replace_keyword(text)); };
  };
  auto with_large = check(large);
  auto with_small = check(small);
  state.counters["ratio"] = paired_ratio(state, with_large, kBlock, with_small, kBlock);
}
BENCHMARK(word_filter)->Repetitions(kRepetitions);

// Masks texts against a list whose one word is as long as a list may hold and differs from the text in its
// last letter only, so that every letter starts a walk as deep as that word: a text of 100,000 letters and
// 100 texts of 1,000 in alternating blocks; "ratio" is the time of the long text over that of the short ones.
void word_filter_long_text(benchmark::State& state) {
  constexpr size_t kShort = 1000, kLong = 100000;
  BenchGame game(Os::kAndroid);
  KeywordMatcher& words = matcher_of(game, 0);
  words.insert(std::string(WordFilter::kLongestWord - 1, 'a') + "b");
  const std::string short_text(kShort, 'a'), long_text(kLong, 'a');
  auto long_one = [&] { benchmark::DoNotOptimize(words.replace_keyword(long_text)); };
  auto short_ones = [&] {
    for (size_t i = 0; i < kLong / kShort; ++i) benchmark::DoNotOptimize(words.replace_keyword(short_text));
  };
  long_one();
  short_ones();
  state.counters["ratio"] = paired_ratio(state, long_one, 1, short_ones, 1);
}
BENCHMARK(word_filter_long_text)->Repetitions(kRepetitions);

}  // namespace
}  // namespace vuvodez::bench
