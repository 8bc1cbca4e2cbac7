// A game with a role online, the chat server of the backend, and a frame loop that ticks chat.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/backend/chat_server.h"
#include "sandbox/host/socket_service.h"
#include "tests/support/game.h"
#include "vuvodez/chat/chat_server.h"
#include "vuvodez/chat/push_dispatcher.h"
#include "vuvodez/chat/role_chat.h"

namespace vuvodez::test {

// What a server-handler table hears, in order: "on_connected", "on_error:<message>:<code>", ...
struct HeardEvents {
  std::vector<std::string> events;
  ServerHandlersPtr table();
};

// What the game's role-chat handlers hear, by handler name.
struct GameHandlers {
  std::map<std::string, Spy> spies;
  // The named handlers as a table for role chat, each a spy.
  Value table(std::initializer_list<std::string_view> names = {
                  "on_login", "on_connected", "on_disconnect", "on_error", "on_connect_lost", "info_chat_msg",
                  "info_personal_msg", "info_offline", "on_logout"}) {
    Value handlers = map();
    for (const std::string_view name : names) handlers.set(name, spies[std::string(name)].callback());
    return handlers;
  }
  Spy& operator[](std::string_view name) { return spies[std::string(name)]; }
};

template <Os kOs>
class ChatTestOn : public GameTestOn<kOs> {
 protected:
  ChatStandIn& chat_server() { return this->backend().template service<ChatStandIn>(); }
  SocketService& sockets() { return this->host().template service<SocketService>(); }
  ChatServer& connection() { return this->template use<ChatServer>(); }

  // Ticks chat on every device, as a game frame would, until nobody has anything left to read or send.
  void frames() {
    for (int round = 0; round < 1000; ++round) {
      this->settle();
      bool quiet = true;
      for (Device* device : chat_devices()) {
        if (!device->is_running()) continue;
        device->sdk().template use<ChatServer>().tick();
        quiet =
            quiet && device->host().template service<SocketService>().quiet() && !device->host().has_events();
      }
      if (quiet) return;
    }
    ADD_FAILURE() << "chat never became quiet";
  }
  std::vector<Device*> chat_devices() {
    std::vector<Device*> devices{&this->device()};
    devices.insert(devices.end(), others_.begin(), others_.end());
    return devices;
  }
  // A second device whose frames tick too.
  Device& add_chat_device() {
    Device& added = this->world().add_device(HostOptions{.os = kOs});
    others_.push_back(&added);
    return added;
  }
  // Lets time pass in steps of a second, with frames between.
  void wait_frames(Seconds time) {
    for (Seconds passed{0}; passed < time; passed += Seconds(1)) {
      this->wait(Seconds(1));
      frames();
    }
  }
  // The role online and role chat open with the game's handler table, logged in by itself.
  void start_role_chat(const Value& handlers) {
    this->game().configure();
    this->template use<RoleChat>().init(handlers);
    this->game().enter();
    frames();
  }
  // The role online, and a connection opened for it.
  void connect() {
    this->game().enter();
    connection().init(map({{"player_id", Game::kPlayerId}}), true);
    frames();
  }
  // Connected and logged in on role chat.
  Value log_in() {
    connect();
    Value reply;
    connection().login(DESTINATION::PLAYER, [&](const Value& got) { reply = got; });
    frames();
    return reply;
  }

 private:
  std::vector<Device*> others_;
};

}  // namespace vuvodez::test
