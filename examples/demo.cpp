// Plays the sample game on a sandbox device whose backend answers by real HTTP on loopback.
//
//   vuvodez-demo [--os android|ios|windows]
//
// Everything here but the frame loop stands in for the phone or PC and for the servers; the game's own code
// is in sample_game.cpp.
#include <exception>
#include <iostream>
#include <optional>

#include "native_game.h"
#include "sample_game.h"
#include "sandbox/backend/gateway/login_service.h"
#include "sandbox/backend/home/skyrel_accounts.h"
#include "sandbox/backend/loopback_server.h"
#include "sandbox/backend/services/launcher_backend.h"
#include "sandbox/console/command_line.h"
#include "sandbox/deployment.h"
#include "sandbox/host/bridge_service.h"
#include "sandbox/host/sample_package.h"
#include "sandbox/host/web_view_service.h"
#include "sandbox/os_names.h"
#include "sandbox/world.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/bridge.h"

namespace {

using namespace std::chrono_literals;
namespace sandbox = vuvodez::sandbox;

constexpr vuvodez::Seconds kFrame = 16ms;
// Longer than the native road takes on a working network.
constexpr vuvodez::Seconds kPatience = 120s;

// What the studio packs into the app beside the SDK: on a phone the publisher's payment SDK, on a PC the
// platform's channel, whose players sign in with the label's accounts.
void pack_app(sandbox::SandboxHost& host) {
  sandbox::SamplePackage& package = host.service<sandbox::SamplePackage>();
  if (host.os() != vuvodez::Os::kWindows) {
    package.add_sdk("OFFICIALPAY", {"PAY"});
    return;
  }
  package.add_sdk("KESGAMES", {"ACCOUNT", "PAY"});
  package.add_sdk("SKYREL_V2", {"ACCOUNT"}, vuvodez::map({{"brand", "label"}}));
  package.meta().set("channel_id", "998233");
}

// The player on a PC, who signs in on the account page and pays on the payment centre's page.
void play_pages(sandbox::World& world, sandbox::SandboxHost& host) {
  sandbox::WebPage* page = host.service<sandbox::WebViewService>().showing();
  if (!page) return;
  if (page->url().find("/cashier") != std::string::npos) {
    page->post(
        vuvodez::map({{"type", "win_pay_center_pay_result"}, {"params", vuvodez::map({{"orderStatus", 1}})}}),
        page->new_callback_id());
  } else {
    const vuvodez::Value account =
        world.backend().service<sandbox::SkyrelAccounts>().sign_up("u1", "phone", "windows");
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
    play_pages(world, host);
    world.clock().run_due();
    world.clock().pass(kFrame);
  }
  if (world.clock().elapsed() >= deadline && game.failure().empty())
    std::cout << "native road: no answer in time\n";
  for (const std::string& complaint : host.take_complaints()) std::cerr << "host: " << complaint << '\n';
  return game.failure().empty() && world.clock().elapsed() < deadline;
}

int play(vuvodez::Os os) {
  sandbox::World world(sandbox::Clock::Kind::kReal);
  sandbox::LoopbackServer server(world.backend());
  world.backend().record_requests(false);
  world.backend().service<sandbox::LoginService>().queue_next_login({3, 2, 1});  // The server is full.
  sandbox::Device& device = world.add_device({.os = os, .backend_url = server.url(), .record_calls = false});
  sandbox::SandboxHost& host = device.host();
  pack_app(host);
  host.on_poll([&server] { server.pump(); });

  std::cout << "vuvodez demo on " << vuvodez::name_of(os) << ", backend at " << server.url() << std::endl;
  bool ok = false;
  {
    sample::SampleGame game(host, sandbox::sandbox_settings(), host.environment(), std::cout);
    while (game.frame()) {
      play_pages(world, host);
      world.clock().run_due();
      world.clock().pass(kFrame);
    }
    for (const std::string& complaint : host.take_complaints()) std::cerr << "host: " << complaint << '\n';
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
