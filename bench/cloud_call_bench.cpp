// Cloud play's message layer: a remote call from the cloud instance to the device and its result, and the
// channel's tick on a cloud PC with nothing to send.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_game.h"
#include "bench/measure.h"
#include "sandbox/backend/config_center_service.h"
#include "sandbox/host/channels/cloud_game_sdk.h"
#include "sandbox/host/sample_package.h"
#include "sandbox/host/udp_sockets.h"
#include "vuvodez/cloud_game/cloud_api.h"
#include "vuvodez/cloud_game/cloud_local_logic.h"
#include "vuvodez/cloud_game/cloud_msg.h"
#include "vuvodez/cloud_game/cloud_remote_logic.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez::bench {
namespace {

// Hands the messages that arrive from the other end to one message object.
void route_messages(Sdk& sdk, CloudMsg& msg) {
  sdk.use<Zuvoze>().register_event_cb("CLOUD_GAME", [&msg](const Value& type, const Value& body) {
    if (type == "EVT_ON_REMOTE_MSG_CALLBACK") msg.receive_data(body["data"]);
  });
}

// The bench game as the device, and a cloud instance that streams to it from a second device of the same
// world, their cloud SDKs joined in process and their message layers started. With `record_calls` the
// instance's host keeps what it is handed.
class CloudPair {
 public:
  explicit CloudPair(bool record_calls)
      : instance_(phone_.world().add_device({.os = Os::kAndroid, .record_calls = record_calls})) {
    sandbox::World& world = phone_.world();
    phone_.host()
        .service<sandbox::SamplePackage>()
        .add_sdk(CLOUD_SDK_NAMES::KESYUN_CLOUD_GAME, {"CLOUD_GAME"})
        .set("meta", map({{"game_product_id", "demo"}}));
    instance_.host()
        .service<sandbox::SamplePackage>()
        .add_sdk(CLOUD_SDK_NAMES::KESYUN_CLOUD_GAME, {"CLOUD_GAME"})
        .set("meta", map({{"cloud_game_mode", "cloud"}}));
    world.backend().service<sandbox::ConfigCenterService>().publish("mivo_cloud_game",
                                                                    map({{"cloud_sdk_config", map()}}));
    phone_.host().service<sandbox::CloudGameSdk>().join(instance_.host().service<sandbox::CloudGameSdk>());
    phone_.start();
    Sdk& cloud = instance_.sdk();
    cloud.use<Init>().config();
    cloud.use<Init>().quarvel({}, map()).init();
    world.settle();

    CloudLocalLogic& local = phone_.sdk().use<CloudLocalLogic>();
    local.init_message();
    route_messages(phone_.sdk(), local.get_msg());
    CloudRemoteLogic& remote = cloud.use<CloudRemoteLogic>();
    remote.init_message();
    route_messages(cloud, remote.get_msg());
    world.settle();
    require(remote.is_device_info_sync(), "the cloud instance did not reach the device");
  }

  BenchGame& phone() { return phone_; }
  sandbox::Device& instance() { return instance_; }
  // The instance's messages to the device.
  CloudMsg& msg() { return instance_.sdk().use<CloudRemoteLogic>().get_msg(); }

 private:
  BenchGame phone_{Os::kAndroid};
  sandbox::Device& instance_;
};

// The loggers of the host do nothing; its event queue keeps carrying the messages.
void silence_loggers(sandbox::SandboxHost& host) {
  for (const std::string_view name : {"log", "log2"}) {
    if (host.has(name)) host.define(name, [] {});
  }
}

// The device answers whether its chat is online, which costs it next to nothing. As for its floor, what
// counts is the library's time on both devices: the time spent in either host's functions does not.
class CloudCall {
 public:
  CloudCall() {
    silence_loggers(pair_.phone().host());
    silence_loggers(pair_.instance().host());
    call();
    pair_.phone().meter(pair_.instance().host());
  }

  Seconds operator()() {
    return pair_.phone().library_time([this] { call(); });
  }
  void require_answers() const { require(answers_ == calls_, "a remote call was not answered"); }

 private:
  void call() {
    ++calls_;
    pair_.msg().invoke_remote({}, "native.modules.chat", "async_is_login_succ", Values{answered_});
    pair_.phone().world().settle();
  }

  CloudPair pair_{/*record_calls=*/false};
  int64_t answers_ = 0, calls_ = 0;
  const Callback answered_{[this](const Value& online) { answers_ += online.is_bool(); }};
};

void cloud_call(benchmark::State& state) {
  CloudCall call;
  const int64_t before = allocation_count();
  measure_own_time(state, std::ref(call));
  state.counters[kAllocations] = benchmark::Counter(static_cast<double>(allocation_count() - before),
                                                    benchmark::Counter::kAvgIterations);
  call.require_answers();
}
BENCHMARK(cloud_call)->UseManualTime()->Repetitions(kRepetitions);

// The least that a remote call and its result must cost on Android beside cloud_call, whatever builds them:
// each of the two messages, as large as the call's request, is encoded as JSON text and handed to the host
// with a command that the host answers at once, comes back as the host's event and is decoded; each end asks
// the host for the network type for its "cloud_msg_send_succ" statistic and encodes that record, as large
// as the one the real call holds. The host's own time does not count.
//
// What it leaves out, and what the real call must do all the same: it dispatches nothing, since the device
// must find the module and function that the call names and call it, and the instance must find the
// callback that the result names; it builds no statistic, since each send that succeeds must send
// "cloud_msg_send_succ" with its name and count and the common fields of cloud play and of the statistics
// front; and it keeps nothing, since the instance must hold the pending request and the callback until the
// result comes, and the device the ids of the callbacks it answers through.
class CloudCallFloor {
 public:
  CloudCallFloor() {
    bool answered = false;
    pair_.msg().invoke_remote({}, "native.modules.chat", "async_is_login_succ",
                              Values{Callback([&answered] { answered = true; })});
    pair_.phone().world().settle();
    require(answered, "the remote call was not answered");
    // The instance's request, and a result as the instance answered the device's first question.
    for (const Values& call : pair_.instance().host().calls("ZUVOZE_ASYNC_CALL")) {
      const std::string kind = call[0]["msg"].text_or("");
      if (kind.find("async_is_login_succ") != std::string::npos) messages_[0] = call[0];
      if (kind.find("INVOKE_RESULT") != std::string::npos) messages_[1] = call[0];
    }
    require(messages_[0].is_map() && messages_[1].is_map(), "the messages were not seen");

    sandbox::SandboxHost& host = pair_.phone().host();
    silence_loggers(host);
    host.async_command("FLOOR_SEND", [this, &host](const sandbox::Command& command, sandbox::Reply reply) {
      reply.json(map({{"code", 0}}));
      host.post_kept(arrival_, {0, std::string(command.params_text), ""});
    });
    pair_.phone().sdk().register_cb(arrival_.text(), [this](const Value&, const Value& text) {
      arrived_ += json::decode(text.text()).is_map();
    });
  }

  Seconds operator()() {
    Sdk& sdk = pair_.phone().sdk();
    HostCalls& calls = sdk.use<HostCalls>();
    Sysinfo& sysinfo = sdk.use<Sysinfo>();
    return pair_.phone().library_time([&] {
      for (const Value& message : messages_) {
        calls.async_command("FLOOR_SEND", message, replied_);
        calls.tick();
        benchmark::DoNotOptimize(sysinfo.network_type_name());
        benchmark::DoNotOptimize(json::encode(statistic_));
      }
    });
  }
  void require_arrivals() const { require(arrived_ == replies_ && arrived_ > 0, "a message did not arrive"); }

 private:
  CloudPair pair_{/*record_calls=*/true};
  std::vector<Value> messages_ = std::vector<Value>(2);
  const Value statistic_ = json::decode(
      R"({"event_name":"sdk.lua.action","params":{"game_session":"","trace_id":"android-pzdid-0001-1767268800",)"
      R"("is_priority_high":"true","action":"cloud_msg_send_succ","type":"","result":true,"sdk_version":"2.12.0",)"
      R"("lua_vesion":"2.23.37.3","game_version":"","os_version":"33","kesgames_version":"",)"
      R"("net_type_name":"wifi","trace_uptime":6.9999999999999,"is_upload_now":"nil"},)"
      R"("opts":{"is_priority_high":true}})");
  const Value arrival_ = "FLOOR_ARRIVAL";
  int64_t arrived_ = 0, replies_ = 0;
  const Callback replied_{[this](const Value&) { ++replies_; }};
};

void cloud_call_floor(benchmark::State& state) {
  CloudCallFloor floor;
  measure_own_time(state, std::ref(floor));
  floor.require_arrivals();
}
BENCHMARK(cloud_call_floor)->UseManualTime()->Repetitions(kRepetitions);

// Both of the above in alternating turns, each on a world of its own; "ratio" is the call's time over its
// floor's.
void cloud_call_paired(benchmark::State& state) {
  constexpr int kTurn = 64;
  CloudCall call;
  CloudCallFloor floor;
  state.counters["ratio"] = paired_ratio(state, call, kTurn, floor, kTurn);
  call.require_answers();
  floor.require_arrivals();
}
BENCHMARK(cloud_call_paired)->Repetitions(kRepetitions);

// A cloud PC whose channel to the streaming process is up, between heartbeats: the host's 0.1 s timer goes
// off, the channel polls its socket, finds nothing and sets the timer again. The host's timer only takes
// note of the id, so that what is counted is the library's.
void cloud_idle(benchmark::State& state) {
  BenchGame game(Os::kWindows);
  game.host()
      .service<sandbox::SamplePackage>()
      .add_sdk(CLOUD_SDK_NAMES::KESYUN_CLOUD_GAME, {"CLOUD_GAME"})
      .set("meta", map({{"cloud_game_mode", "cloud"}, {"use_udp_msg_channel", true}}));
  sandbox::UdpSockets& sockets = game.host().service<sandbox::UdpSockets>();
  sockets.command_line = concat("game.exe -cgip 127.0.0.1 -cgport ", sockets.streaming().port());
  game.start();
  bool inited = false;
  game.sdk().use<CloudApis>().get().init([&inited](bool ok) { inited = ok; });
  game.world().wait(Seconds(1));
  require(inited, "the cloud PC's channel did not come up");
  silence_loggers(game.host());

  int64_t armed = 0, polls = 0;
  game.host().define("timer_once", [&armed](int64_t id, Seconds) { armed = id; });
  game.host().define("socket.select", [&polls, select = game.host().function("socket.select")](Args args) {
    ++polls;
    return select.apply(args);
  });
  game.world().wait(Seconds(0.1));
  require(armed != 0, "the channel did not set its timer");
  const Callback& timer_went_off = game.host().get_register_cb("ASYNC_CALL");
  const int64_t polls_before = polls;
  measure(state, [&] { timer_went_off(armed); });
  require(polls > polls_before + state.iterations(), "the channel was not polled");
}
BENCHMARK(cloud_idle)->Repetitions(kRepetitions);

}  // namespace
}  // namespace vuvodez::bench
