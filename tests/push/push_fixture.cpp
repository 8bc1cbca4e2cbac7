/*
 * Prepares a game launch with push vendors and handlers, and repeats it after a restart with the
 * spies emptied.
 */
#include "tests/push/push_fixture.h"

#include "sandbox/host/sample_package.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/init.h"

namespace vuvodez::test {

void PushFixture::add_vendor(std::string_view key, std::initializer_list<Value> abilities) {
  host().service<SamplePackage>().add_sdk(key, abilities);
  // Created only while nil, so adding a second vendor keeps the first.
  if (game().vendors.is_nil()) game().vendors = map();
  game().vendors.set(key, map());
}

Value PushFixture::handlers() const {
  return map({{"on_server_notification", on_server_notification},
              {"on_server_notification_open", on_server_notification_open},
              {"on_server_message", on_server_message},
              {"on_local_notification", on_local_notification},
              {"on_local_notification_open", on_local_notification_open}});
}

void PushFixture::start() {
  game().configure();
  for (const Value::Entry& entry : settings_after_config.entries())
    use<Config>().set_config(entry.key.text(), entry.value);
  // The front is registered between configure() and init(), so the handlers are in place when the
  // game initialises.
  use<Init>().push(handlers());
  game().init();
}

void PushFixture::restart_app() {
  game().restart();
  // The list holds copies; clearing them empties the members too, because copies of a Spy share
  // one record.
  for (const Spy& spy : {on_server_notification, on_server_notification_open, on_server_message,
                         on_local_notification, on_local_notification_open}) {
    spy.clear();
  }
}

}  // namespace vuvodez::test
