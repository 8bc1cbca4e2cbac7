// A game with a role online, the chat server of the backend, and a frame loop that ticks chat.
#pragma once

#include <string>

#include "sandbox/backend/chat_server.h"
#include "sandbox/host/socket_service.h"
#include "tests/support/game.h"
#include "vuvodez/chat/chat_server.h"
#include "vuvodez/chat/push_dispatcher.h"

namespace vuvodez::test {

// What a server-handler table hears, in order: "on_connected", "on_error:<message>:<code>", ...
struct HeardEvents {
  std::vector<std::string> events;
  ServerHandlersPtr table();
};

template <Os kOs>
class ChatTestOn : public GameTestOn<kOs> {
 protected:
  ChatStandIn& chat_server() { return this->backend().template service<ChatStandIn>(); }
  SocketService& sockets() { return this->host().template service<SocketService>(); }
  ChatServer& connection() { return this->template use<ChatServer>(); }

  // Ticks chat, as a game frame would, until neither side has anything left to read or send.
  void frames() {
    for (int round = 0; round < 1000; ++round) {
      this->settle();
      this->template use<ChatServer>().tick();
      if (sockets().quiet() && !this->host().has_events()) return;
    }
    ADD_FAILURE() << "chat never became quiet";
  }
  // Lets time pass in steps of a second, with frames between.
  void wait_frames(Seconds time) {
    for (Seconds passed{0}; passed < time; passed += Seconds(1)) {
      this->wait(Seconds(1));
      frames();
    }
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
};

}  // namespace vuvodez::test
