// Plays the sample game on a sandbox device whose backend answers by real HTTP on loopback.
//
//   vuvodez-demo [--os android|ios|windows]
//
// Everything here but the frame loop stands in for the phone or PC and for the servers; the game's own code
// is in sample_game.cpp.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#include "sample_game.h"
#include "sandbox/backend/gateway/login_service.h"
#include "sandbox/backend/loopback_server.h"
#include "sandbox/deployment.h"
#include "sandbox/os_names.h"
#include "sandbox/world.h"

namespace {

using namespace std::chrono_literals;
namespace sandbox = vuvodez::sandbox;

constexpr vuvodez::Seconds kFrame = 16ms;

int play(vuvodez::Os os) {
  sandbox::World world(sandbox::Clock::Kind::kReal);
  sandbox::LoopbackServer server(world.backend());
  world.backend().record_requests(false);
  world.backend().service<sandbox::LoginService>().queue_next_login({3, 2, 1});  // The server is full.
  sandbox::Device& device = world.add_device({.os = os, .backend_url = server.url(), .record_calls = false});
  sandbox::SandboxHost& host = device.host();
  host.on_poll([&server] { server.pump(); });

  std::cout << "vuvodez demo on " << vuvodez::name_of(os) << ", backend at " << server.url() << std::endl;
  sample::SampleGame game(host, sandbox::sandbox_settings(), host.environment(), std::cout);
  while (game.frame()) {
    world.clock().run_due();
    world.clock().pass(kFrame);
  }
  for (const std::string& complaint : host.take_complaints()) std::cerr << "host: " << complaint << '\n';
  return game.failure().empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string os = "android";
  CLI::App app("Plays the sample game against the sandbox backend over loopback HTTP");
  app.add_option("--os", os, "The device's system")->check(CLI::IsMember({"android", "ios", "windows"}));
  CLI11_PARSE(app, argc, argv);
  try {
    return play(sandbox::os_named(os).value());
  } catch (const std::exception& error) {
    std::cerr << "vuvodez-demo: " << error.what() << '\n';
    return 1;
  }
}
