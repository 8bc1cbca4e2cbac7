/*
 * Builds a server handler table whose lambdas append one text per event to the vector of the
 * HeardEvents they were made from; they hold its address, so it must stay in place and outlive the
 * table.
 */
#include "tests/chat/chat_fixture.h"

#include "vuvodez/core/text.h"

namespace vuvodez::test {

ServerHandlersPtr HeardEvents::table() {
  auto handlers = std::make_shared<ServerHandlers>();
  handlers->on_connect_start = [this] { events.push_back("on_connect_start"); };
  handlers->on_connecting = [this] { events.push_back("on_connecting"); };
  handlers->on_connected = [this] { events.push_back("on_connected"); };
  handlers->on_connect_error = [this](const std::string& message) {
    events.push_back("on_connect_error:" + message);
  };
  handlers->on_disconnect = [this] { events.push_back("on_disconnect"); };
  handlers->on_error = [this](const std::string& message, int64_t code) {
    events.push_back(concat("on_error:", message, ":", code));
  };
  return handlers;
}

}  // namespace vuvodez::test
