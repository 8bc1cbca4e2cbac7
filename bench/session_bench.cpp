// Start-up, a signed request, and the memory that a session holds.
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "bench/bench_game.h"
#include "bench/measure.h"
#include "sandbox/backend/loopback_server.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/json.h"
#include "vuvodez/libs/base_api.h"

namespace vuvodez::bench {
namespace {

constexpr char kPath[] = "/client_api/bench";

Value request_body() {
  return map({{"server_id", "s1"}, {"player_id_list", list({"7001", "7002"})}, {"scene", "lobby"}});
}

void add_route(sandbox::Backend& backend) {
  backend.record_requests(false);
  backend.route(kPath, [](const sandbox::Request& request) {
    return sandbox::Response::json(map({{"code", 0}, {"message", "ok"}, {"data", request.json()}}));
  });
}

void signed_post(benchmark::State& state) {
  BenchGame game(Os::kAndroid);
  add_route(game.world().backend());
  game.start();
  const ServerApi api(game.sdk(), "user-info");
  const ServerApiOptions options{.use_mivo_token = true,
                                 .enable_sign_headers_for_request = true,
                                 .enable_sign_headers_for_response = true};
  const Value body = request_body();
  int64_t accepted = 0;
  measure_own_time(state, [&] {
    return game.library_time([&] {
      api.post(kPath, {}, body, options, [&accepted](bool ok) { accepted += ok; });
      game.world().settle();
    });
  });
  require(accepted == state.iterations(), "a signed request was refused");
}
BENCHMARK(signed_post)->UseManualTime()->Repetitions(kRepetitions);

void loopback_round_trip(benchmark::State& state) {
  sandbox::World world;
  add_route(world.backend());
  sandbox::LoopbackServer server(world.backend());
  const std::string url = server.url() + kPath, body = *json::encode(request_body());
  std::atomic<bool> is_done = false;
  std::thread backend([&] {
    while (!is_done) server.pump(10ms);
  });

  const std::unique_ptr<CURL, void (*)(CURL*)> client(curl_easy_init(), curl_easy_cleanup);
  curl_easy_setopt(client.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(client.get(), CURLOPT_NOPROXY, "*");
  curl_easy_setopt(client.get(), CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(
      client.get(), CURLOPT_WRITEFUNCTION,
      +[](char*, size_t size, size_t count, void*) { return size * count; });
  int64_t connections = 0;
  measure(state, [&] {
    long opened = 0;
    if (curl_easy_perform(client.get()) != CURLE_OK) state.SkipWithError("the request failed");
    curl_easy_getinfo(client.get(), CURLINFO_NUM_CONNECTS, &opened);
    connections += opened;
  });
  state.counters["connections"] = static_cast<double>(connections);
  is_done = true;
  backend.join();
}
BENCHMARK(loopback_round_trip)->UseRealTime()->Repetitions(kRepetitions);

void start_up(benchmark::State& state) {
  measure_own_time(state, [] {
    BenchGame game(Os::kAndroid);
    return game.library_time([&game] { game.start(); });
  });
}
BENCHMARK(start_up)->UseManualTime()->Iterations(50);

// The largest figure of the three systems. Their games keep their files in memory: a thousand logins write
// thousands of records, and the disk's syncs of them would make the row last most of a minute.
void report_bytes(benchmark::State& state, int64_t (*bytes_on)(Os)) {
  for (auto _ : state) {
    state.counters["bytes"] =
        static_cast<double>(std::max({bytes_on(Os::kAndroid), bytes_on(Os::kIos), bytes_on(Os::kWindows)}));
  }
}

// A native game with its whole feature mask on holds the most: chat, friends, badges and the rest.
int64_t bytes_after_login(Os os) {
  BenchGame game(os, BenchGame::Storage::kMemory);
  game.start_native();
  game.world().wait(10s);  // Chat, which ticks once a second, connects and logs in too.
  return game.end_sdk();
}

int64_t bytes_grown(Os os) {
  constexpr int kLogins = 1000;
  BenchGame game(os, BenchGame::Storage::kMemory);
  game.start_native();
  game.world().wait(24h);
  for (int i = 0; i < kLogins; ++i) {
    game.log_out();
    game.log_in();
    game.world().wait(10s);
  }
  return game.end_sdk() - bytes_after_login(os);
}

void heap_after_login(benchmark::State& state) { report_bytes(state, bytes_after_login); }
void heap_growth(benchmark::State& state) { report_bytes(state, bytes_grown); }
BENCHMARK(heap_after_login)->Iterations(1);
BENCHMARK(heap_growth)->Iterations(1);

}  // namespace
}  // namespace vuvodez::bench
