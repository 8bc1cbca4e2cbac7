// Plays the sample game on a sandbox device whose backend answers by real HTTP on loopback.
//
//   vuvodez-demo [--os android|ios|windows]
//
// Everything here but the frame loop stands in for the phone or PC and for the servers; the game's own code
// is in sample_game.cpp.
#include <exception>
#include <iostream>
#include <optional>
#include <tuple>

#include "native_game.h"
#include "sample_game.h"
#include "sandbox/backend/config_center_service.h"
#include "sandbox/backend/gateway/login_service.h"
#include "sandbox/backend/home/skyrel_accounts.h"
#include "sandbox/backend/ingester_service.h"
#include "sandbox/backend/loopback_server.h"
#include "sandbox/backend/player_directory_service.h"
#include "sandbox/backend/resource_publisher.h"
#include "sandbox/backend/services/badge_backend.h"
#include "sandbox/backend/services/game_adapter_service.h"
#include "sandbox/backend/services/launcher_backend.h"
#include "sandbox/console/command_line.h"
#include "sandbox/deployment.h"
#include "sandbox/host/bridge_service.h"
#include "sandbox/host/sample_package.h"
#include "sandbox/host/web_view_service.h"
#include "sandbox/os_names.h"
#include "sandbox/world.h"
#include "vuvodez/cloud_game/cloud_api.h"
#include "vuvodez/core/json.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/bridge.h"

namespace {

using namespace std::chrono_literals;
namespace sandbox = vuvodez::sandbox;

constexpr vuvodez::Seconds kFrame = 16ms;
// Longer than the native road takes on a working network.
constexpr vuvodez::Seconds kPatience = 120s;
// Longer than the interval of the download's progress reports.
constexpr vuvodez::Seconds kSlowFile = 1200ms;

// What the studio packs into the app beside the SDK: the voice engine; the monitoring package's settings,
// which collect and report every second and send the game's information lines to the cloud alone, in its
// reports; on a phone the publisher's payment SDK, on a PC the platform's channel, whose players sign in with
// the label's accounts.
void pack_app(sandbox::SandboxHost& host) {
  sandbox::SamplePackage& package = host.service<sandbox::SamplePackage>();
  package.add_sdk("AGORA", {});
  package.add_sdk(
      "APM", {},
      vuvodez::map(
          {{"stats", vuvodez::map({{"collect_interval", 1}})},
           {"report", vuvodez::map({{"report_interval", 1}})},
           {"log",
            vuvodez::map({{"level", 4}, {"bucket", "cloud"}, {"send_log_to_cloud_through_file", false}})}}));
  if (host.os() == vuvodez::Os::kAndroid) {
    package.add_sdk(
        vuvodez::CLOUD_SDK_NAMES::KESYUN_CLOUD_GAME, {"CLOUD_GAME"},
        vuvodez::map({{"cloud_game_mode", "mobile"}, {"cloud_game_id", 42}, {"game_product_id", "demo"}}));
  }
  if (host.os() != vuvodez::Os::kWindows) {
    package.add_sdk("OFFICIALPAY", {"PAY"});
    return;
  }
  package.add_sdk("KESGAMES", {"ACCOUNT", "PAY"});
  package.add_sdk("SKYREL_V2", {"ACCOUNT"}, vuvodez::map({{"brand", "label"}}));
  package.meta().set("channel_id", "998233");
}

// The player on a PC, who signs in on the account page and pays on the payment centre's page.
void play_pages(sandbox::World& world, sandbox::SandboxHost& host, std::string_view user) {
  sandbox::WebPage* page = host.service<sandbox::WebViewService>().showing();
  if (!page) return;
  if (page->url().find("/cashier") != std::string::npos) {
    page->post(
        vuvodez::map({{"type", "win_pay_center_pay_result"}, {"params", vuvodez::map({{"orderStatus", 1}})}}),
        page->new_callback_id());
  } else {
    const vuvodez::Value account =
        world.backend().service<sandbox::SkyrelAccounts>().sign_up(std::string(user), "phone", "windows");
    const vuvodez::Value finish = vuvodez::map({{"type", "TYPE_START"}, {"data", account}});
    page->post(vuvodez::map({{"chl", "lua_call"},
                             {"syncCall", false},
                             {"params", vuvodez::map({{"module", "vendors.skyrel_v2"},
                                                      {"func", "h5_callback_login_finish"},
                                                      {"params", vuvodez::list({finish})}})}}),
               page->new_callback_id());
  }
  page->close();
}

// What the publisher's services hold for the players: a newer version of the game's maps, a namespace of
// levels, the players' profiles, mail, the login screen's announcements and a tree of red dots.
void publish_content(sandbox::Backend& backend) {
  const sandbox::ResourcePublisher::Files maps = {{"forest.map", std::string(300000, 'f')},
                                                  {"harbour.map", std::string(200000, 'h')},
                                                  {"tiles/grass.png", std::string(500000, 'g')}};
  sandbox::ResourcePublisher maps_publisher(backend, "game_res", "maps");
  maps_publisher.publish_origin("1.1", maps);
  // The content network is slow with the largest file, so that the download shows its progress.
  backend.delay("/files/res/" + maps_publisher.folder("1.1") + "/tiles/grass.png", kSlowFile);
  sandbox::ResourcePublisher(backend, "levels", "chapter_1")
      .publish_origin("2.0", {{"level_1.json", R"({"waves": 3})"},
                              {"level_2.json", R"({"waves": 5})"},
                              {"boss.json", R"({"hp": 900})"}});
  for (const auto& [id, name, level] : {std::tuple{"7001", "Ada", 12}, std::tuple{"7002", "Bea", 9}}) {
    backend.service<sandbox::PlayerDirectoryService>().set_profile(
        vuvodez::map({{"player_id", id},
                      {"server_id", "s1"},
                      {"player_info", vuvodez::map({{"name", name}, {"level", level}})}}));
  }
  // The cloud service's settings for the game's streams.
  backend.service<sandbox::ConfigCenterService>().publish(
      "mivo_cloud_game",
      vuvodez::map({{"cloud_sdk_config",
                     vuvodez::map({{"app_params",
                                    vuvodez::map({{"app_key", "demo-key"}, {"app_secret", "demo-secret"}})},
                                   {"download_rules", vuvodez::map()},
                                   {"splash_rules", vuvodez::map({{"is_show_btn", false}})}})}}));
  sandbox::GameAdapterService& mail = backend.service<sandbox::GameAdapterService>();
  mail.send_mail("7001", vuvodez::map({{"mail_id", "m1"}, {"title", "Welcome to the realm"}}));
  mail.send_mail("7001", vuvodez::map({{"mail_id", "m2"}, {"title", "Your first chest"}}));
  backend.service<sandbox::LauncherBackend>().publish(
      "login", vuvodez::list({vuvodez::map({{"_uuid", "a1"}, {"title", "Server maintenance at dawn"}}),
                              vuvodez::map({{"_uuid", "a2"}, {"title", "The winter festival"}})}));
  backend.service<sandbox::BadgeBackend>().put_tree(vuvodez::map(
      {{"app_id", "box"},
       {"tree_id", "events"},
       {"cache_ttl", 300},
       {"tree_info",
        vuvodez::map({{"node_id", "root"},
                      {"is_activated", true},
                      {"children",
                       vuvodez::list({vuvodez::map({{"node_id", "festival"}, {"is_activated", true}}),
                                      vuvodez::map({{"node_id", "arena"}, {"is_activated", true}}),
                                      vuvodez::map({{"node_id", "shop"}, {"is_activated", false}})})}})}}));
}

// A second player, on an app whose game reaches the SDK only through the host bridge.
bool play_native(sandbox::World& world, sandbox::LoopbackServer& server, vuvodez::Os os) {
  // The launcher service lists the gateway's servers.
  world.backend().service<sandbox::LauncherBackend>().publish_servers(vuvodez::list(
      {vuvodez::map({{"server_id", 1}, {"name", "s1"}}), vuvodez::map({{"server_id", 2}, {"name", "s2"}})}));
  sandbox::Device& device = world.add_device({.os = os, .backend_url = server.url(), .record_calls = false});
  sandbox::SandboxHost& host = device.host();
  pack_app(host);
  host.on_poll([&server] { server.pump(); });
  sandbox::BridgeService& bridge = host.service<sandbox::BridgeService>();
  vuvodez::Sdk& sdk = device.sdk();
  if (os == vuvodez::Os::kWindows) {
    sdk.use<vuvodez::Bridge>().output = [&bridge](const std::string& text) { bridge.receive(text); };
  }

  sample::NativeGame game([&bridge](const vuvodez::Value& call) { bridge.send(call); },
                          os == vuvodez::Os::kWindows, std::cout);
  const vuvodez::Seconds deadline = world.clock().elapsed() + kPatience;
  while (game.frame() && world.clock().elapsed() < deadline) {
    sdk.use<vuvodez::HostCalls>().tick();
    for (const vuvodez::Value& message : bridge.take_messages()) game.receive(message);
    play_pages(world, host, "bea");
    world.clock().run_due();
    world.clock().pass(kFrame);
  }
  if (world.clock().elapsed() >= deadline)
    game.fail("no answer, and the road has taken " + std::to_string(static_cast<int>(kPatience.count())) +
              " s");
  for (const std::string& complaint : host.take_complaints()) std::cerr << "host: " << complaint << '\n';
  return game.failure().empty();
}

int play(vuvodez::Os os) {
  sandbox::World world(sandbox::Clock::Kind::kReal);
  sandbox::LoopbackServer server(world.backend());
  world.backend().record_requests(false);
  world.backend().service<sandbox::LoginService>().queue_next_login({3, 2, 1});  // The server is full.
  publish_content(world.backend());
  // The player's phone is the app that this process plays: it works in its storage, as an app on a device
  // does.
  sandbox::Device& device = world.add_device(
      {.os = os, .backend_url = server.url(), .record_calls = false, .works_in_storage = true});
  sandbox::SandboxHost& host = device.host();
  pack_app(host);
  host.on_poll([&server] { server.pump(); });
  // The friend's phone.
  sandbox::Device& second = world.add_device({.os = os, .backend_url = server.url(), .record_calls = false});
  sandbox::SandboxHost& friends_host = second.host();
  pack_app(friends_host);
  friends_host.on_poll([&server] { server.pump(); });

  std::cout << "vuvodez demo on " << vuvodez::name_of(os) << ", backend at " << server.url() << std::endl;
  bool ok = false;
  {
    sample::SampleGame game({host, host.environment()}, {friends_host, friends_host.environment()},
                            sandbox::sandbox_settings(), std::cout);
    const sandbox::IngesterService& ingester = world.backend().service<sandbox::IngesterService>();
    game.watch_dashboard([&ingester](std::string_view kind, std::string_view name) {
      int count = 0;
      for (const vuvodez::Value& report : ingester.documents(kind)) {
        count += vuvodez::json::encode(report).value_or("").find(name) != std::string::npos ? 1 : 0;
      }
      return count;
    });
    while (game.frame()) {
      play_pages(world, host, "ada");
      play_pages(world, friends_host, "bea");
      world.clock().run_due();
      world.clock().pass(kFrame);
    }
    for (sandbox::SandboxHost* phone : {&host, &friends_host}) {
      for (const std::string& complaint : phone->take_complaints())
        std::cerr << "host: " << complaint << '\n';
    }
    ok = game.failure().empty();
  }
  return ok && play_native(world, server, os) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string os = "android";
  sandbox::CommandLine command_line("Plays the sample game against the sandbox backend over loopback HTTP");
  command_line.choice("--os", os, "The device's system", {"android", "ios", "windows"});
  if (const std::optional<int> exit_code = command_line.parse(argc, argv)) return *exit_code;
  try {
    return play(sandbox::os_named(os).value());
  } catch (const std::exception& error) {
    std::cerr << "vuvodez-demo: " << error.what() << '\n';
    return 1;
  }
}
