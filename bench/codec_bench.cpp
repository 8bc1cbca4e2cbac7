// The JSON codec and the host bridge, each beside the same work done with nlohmann/json, and the codec also
// beside RapidJSON's own DOM, which a studio would pick.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "bench/bench_game.h"
#include "bench/measure.h"
#include "sandbox/backend/config_center_service.h"
#include "sandbox/base64.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/message_pack.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"

namespace vuvodez::bench {
namespace {

Value file_list(int64_t count) {
  Value files = list();
  for (int64_t i = 0; i < count; ++i) {
    files.push(map({{"path", concat("assets/level_", i % 97, "/texture_", i, ".ktx")},
                    {"md5", to_hex(concat(1000000000000000 + i * 7919))},
                    {"size", 1000 + i * 37},
                    {"compressed", i % 3 == 0},
                    {"priority", i % 5}}));
  }
  return files;
}

Value wide_map(int64_t count) {
  Value sizes = map();
  for (int64_t i = 0; i < count; ++i) sizes.set(concat("assets/texture_", i, ".ktx"), 1000 + i * 37);
  return sizes;
}

void decode(benchmark::State& state, const Value& value) {
  const std::string text = *json::encode(value);
  measure(state, [&] { benchmark::DoNotOptimize(json::decode(text)); });
}

void encode(benchmark::State& state, const Value& value) {
  measure(state, [&] { benchmark::DoNotOptimize(json::encode(value)); });
}

void json_decode(benchmark::State& state) { decode(state, file_list(state.range())); }
void json_encode(benchmark::State& state) { encode(state, file_list(state.range())); }
void json_decode_map(benchmark::State& state) { decode(state, wide_map(state.range())); }
void json_encode_map(benchmark::State& state) { encode(state, wide_map(state.range())); }
BENCHMARK(json_decode)->Arg(500)->Arg(5000)->Arg(50000)->Repetitions(kRepetitions);
BENCHMARK(json_encode)->Arg(5000)->Repetitions(kRepetitions);
BENCHMARK(json_decode_map)->Arg(500)->Arg(50000)->Repetitions(kRepetitions);
BENCHMARK(json_encode_map)->Arg(500)->Arg(50000)->Repetitions(kRepetitions);

// One list of 50,000 records and a hundred of 500 encoded in alternating turns; "ratio" is the time of the
// first over that of the second, the growth of the cost of a record.
void json_encode_growth(benchmark::State& state) {
  const Value large = file_list(50000), small = file_list(500);
  const auto encoder_of = [](const Value& files) {
    return [&files] { benchmark::DoNotOptimize(json::encode(files)); };
  };
  auto encode_large = encoder_of(large);
  auto encode_small = encoder_of(small);
  state.counters["ratio"] = paired_ratio(state, encode_large, 1, encode_small, 100);
}
BENCHMARK(json_encode_growth)->Repetitions(kRepetitions);

void yardstick_decode(benchmark::State& state) {
  const std::string text = *json::encode(file_list(5000));
  measure(state, [&] { benchmark::DoNotOptimize(nlohmann::json::parse(text)); });
}
BENCHMARK(yardstick_decode)->Repetitions(kRepetitions);

void yardstick_encode(benchmark::State& state) {
  const auto files = nlohmann::json::parse(*json::encode(file_list(5000)));
  measure(state, [&] { benchmark::DoNotOptimize(files.dump()); });
}
BENCHMARK(yardstick_encode)->Repetitions(kRepetitions);

void yardstick_rapidjson_decode(benchmark::State& state) {
  const std::string text = *json::encode(file_list(5000));
  measure(state, [&] {
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    benchmark::DoNotOptimize(document.HasParseError());
  });
}
BENCHMARK(yardstick_rapidjson_decode)->Repetitions(kRepetitions);

void yardstick_rapidjson_encode(benchmark::State& state) {
  const std::string text = *json::encode(file_list(5000));
  rapidjson::Document document;
  document.Parse(text.data(), text.size());
  measure(state, [&] {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    benchmark::DoNotOptimize(std::string(buffer.GetString(), buffer.GetSize()));
  });
}
BENCHMARK(yardstick_rapidjson_encode)->Repetitions(kRepetitions);

std::string call_payload(std::string_view module = "vuvodez_utils",
                         std::string_view function = "version_compare",
                         const Value& params = list({"2.10.1", "2.9.7"})) {
  return sandbox::base64_encode(*message_pack::encode(
      map({{"module", module}, {"function", function}, {"params", params}, {"_func_id", 17}})));
}

// A game on iOS that a native game calls through the host bridge, each call answered.
class BridgeCaller {
 public:
  // `remote_kilobytes`, when given, is the size of the remote record that holds the bridge's statistics
  // switch, which is off.
  BridgeCaller(Value payload, std::optional<int64_t> remote_kilobytes) : payload_(std::move(payload)) {
    constexpr int64_t kFilesPerKilobyte = 8;
    if (remote_kilobytes) {
      game_.world().backend().service<sandbox::ConfigCenterService>().publish(
          NAMESPACE::VUVODEZ_BIZ, map({{"files", file_list(kFilesPerKilobyte * *remote_kilobytes)},
                                       {"jf_config", map({{"enable_bridge_stat", false}})}}));
    }
    game_.start();
    if (remote_kilobytes) {
      require(game_.sdk().use<ConfigCenter>().record(NAMESPACE::VUVODEZ_BIZ)["config"].has("files"),
              "no remote record");
    }
    game_.silence_host();
    game_.host().define(host_names::kBridgeOutputFunction, [this] { ++answers_; });
    input_ = game_.host().get_register_cb("NATIVE_CALL");
  }

  void operator()() { input_(0, payload_); }
  void require_answers(int64_t calls) const { require(answers_ > calls, "a call was not answered"); }

 private:
  BenchGame game_{Os::kIos};
  Value payload_;
  Callback input_;
  int64_t answers_ = 0;
};

// Turns of about half a millisecond.
constexpr int64_t kCallTurn = 256;

void yardstick_bridge_call(const std::string& payload) {
  const auto call = nlohmann::json::from_msgpack(*sandbox::base64_decode(payload));
  std::string results;
  nlohmann::json::to_msgpack(nlohmann::json::array({1}), results);
  nlohmann::json message;
  for (const char* echoed : {"module", "function", "_func_id"}) message[echoed] = call[echoed];
  message["params"] = sandbox::base64_encode(results);
  message["type"] = "return";
  benchmark::DoNotOptimize(message.dump());
}

// The argument is the size in kilobytes of the remote record that holds the bridge's statistics switch. At 0,
// against nlohmann/json; above, against the same call where that record is empty.
void bridge_call(benchmark::State& state) {
  const std::string payload = call_payload();
  BridgeCaller caller(payload, state.range());
  if (state.range() == 0) {
    measure_pair(state, kCallTurn, std::ref(caller), [&payload] { yardstick_bridge_call(payload); });
  } else {
    BridgeCaller small(payload, 0);
    measure_pair(state, kCallTurn, std::ref(caller), std::ref(small));
    small.require_answers(state.iterations());
  }
  caller.require_answers(state.iterations());
}
BENCHMARK(bridge_call)->Arg(0)->Arg(100)->UseManualTime()->Repetitions(kRepetitions);

// An entry call of the native API, the vendor options, which are empty before its initialisation, against
// bridge_call.
void native_call(benchmark::State& state) {
  BridgeCaller native(call_payload("native.core.init", "get_opts", list()), std::nullopt);
  BridgeCaller plain(call_payload(), 0);
  measure_pair(state, kCallTurn, std::ref(native), std::ref(plain));
  native.require_answers(state.iterations());
  plain.require_answers(state.iterations());
}
BENCHMARK(native_call)->UseManualTime()->Repetitions(kRepetitions);

}  // namespace
}  // namespace vuvodez::bench
