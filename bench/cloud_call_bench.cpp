// Cloud play's message layer: a remote call from the cloud instance to the device and its result, and the
// channel's tick on a cloud PC with nothing to send.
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
#include "vuvodez/core/text.h"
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

// The device answers whether its chat is online, which costs it next to nothing. The device is the bench
// game; the cloud instance streams to it from a second device of the same world, their cloud SDKs joined in
// process.
void cloud_call(benchmark::State& state) {
  BenchGame phone(Os::kAndroid);
  sandbox::World& world = phone.world();
  sandbox::Device& instance = world.add_device({.os = Os::kAndroid, .record_calls = false});
  phone.host()
      .service<sandbox::SamplePackage>()
      .add_sdk(CLOUD_SDK_NAMES::KESYUN_CLOUD_GAME, {"CLOUD_GAME"})
      .set("meta", map({{"game_product_id", "demo"}}));
  instance.host()
      .service<sandbox::SamplePackage>()
      .add_sdk(CLOUD_SDK_NAMES::KESYUN_CLOUD_GAME, {"CLOUD_GAME"})
      .set("meta", map({{"cloud_game_mode", "cloud"}}));
  world.backend().service<sandbox::ConfigCenterService>().publish("mivo_cloud_game",
                                                                  map({{"cloud_sdk_config", map()}}));
  phone.host().service<sandbox::CloudGameSdk>().join(instance.host().service<sandbox::CloudGameSdk>());
  phone.start();
  Sdk& cloud = instance.sdk();
  cloud.use<Init>().config();
  cloud.use<Init>().quarvel({}, map()).init();
  world.settle();

  CloudLocalLogic& local = phone.sdk().use<CloudLocalLogic>();
  local.init_message();
  route_messages(phone.sdk(), local.get_msg());
  CloudRemoteLogic& remote = cloud.use<CloudRemoteLogic>();
  remote.init_message();
  route_messages(cloud, remote.get_msg());
  world.settle();
  require(remote.is_device_info_sync(), "the cloud instance did not reach the device");
  // The loggers do nothing; the hosts' event queues keep carrying the messages.
  for (sandbox::SandboxHost* host : {&phone.host(), &instance.host()}) {
    for (const std::string_view name : {"log", "log2"}) {
      if (host->has(name)) host->define(name, [] {});
    }
  }

  int64_t answers = 0, calls = 0;
  const Callback answered = [&answers](const Value& online) { answers += online.is_bool(); };
  CloudMsg& msg = remote.get_msg();
  measure(state, [&] {
    ++calls;
    msg.invoke_remote({}, "native.modules.chat", "async_is_login_succ", Values{answered});
    world.settle();
  });
  require(answers == calls, "a remote call was not answered");
}
BENCHMARK(cloud_call)->Repetitions(kRepetitions);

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
  for (const std::string_view name : {"log", "log2"}) {
    if (game.host().has(name)) game.host().define(name, [] {});
  }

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
