// The JSON codec and the host bridge, each beside the same work done with nlohmann/json, and the codec also
// beside RapidJSON's own DOM, which a studio would pick.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <nlohmann/json.hpp>
#include <string>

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
BENCHMARK(json_encode)->Arg(500)->Arg(5000)->Arg(50000)->Repetitions(kRepetitions);
BENCHMARK(json_decode_map)->Arg(500)->Arg(50000)->Repetitions(kRepetitions);
BENCHMARK(json_encode_map)->Arg(500)->Arg(50000)->Repetitions(kRepetitions);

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

std::string call_payload() {
  return sandbox::base64_encode(*message_pack::encode(map({{"module", "vuvodez_utils"},
                                                           {"function", "version_compare"},
                                                           {"params", list({"2.10.1", "2.9.7"})},
                                                           {"_func_id", 17}})));
}

// The argument is the size in kilobytes of the remote record that holds the bridge's statistics switch.
void bridge_call(benchmark::State& state) {
  constexpr int64_t kFilesPerKilobyte = 8;
  BenchGame game(Os::kIos);
  const Value files = file_list(kFilesPerKilobyte * state.range());
  game.world().backend().service<sandbox::ConfigCenterService>().publish(
      NAMESPACE::VUVODEZ_BIZ, map({{"files", files}, {"jf_config", map({{"enable_bridge_stat", false}})}}));
  game.start();
  require(game.sdk().use<ConfigCenter>().record(NAMESPACE::VUVODEZ_BIZ)["config"].has("files"),
          "no remote record");
  game.silence_host();

  int64_t answers = 0;
  game.host().define(host_names::kBridgeOutputFunction, [&answers] { ++answers; });
  const Callback input = game.host().get_register_cb("NATIVE_CALL");
  const Value payload = call_payload();
  measure(state, [&] { input(0, payload); });
  require(answers > state.iterations(), "a call was not answered");
}
BENCHMARK(bridge_call)->Arg(0)->Arg(100)->Repetitions(kRepetitions);

void yardstick_bridge(benchmark::State& state) {
  const std::string payload = call_payload();
  measure(state, [&] {
    const auto call = nlohmann::json::from_msgpack(*sandbox::base64_decode(payload));
    std::string results;
    nlohmann::json::to_msgpack(nlohmann::json::array({1}), results);
    nlohmann::json message;
    for (const char* echoed : {"module", "function", "_func_id"}) message[echoed] = call[echoed];
    message["params"] = sandbox::base64_encode(results);
    message["type"] = "return";
    benchmark::DoNotOptimize(message.dump());
  });
}
BENCHMARK(yardstick_bridge)->Repetitions(kRepetitions);

}  // namespace
}  // namespace vuvodez::bench
