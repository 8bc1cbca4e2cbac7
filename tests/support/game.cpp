/*
 * Walks a device's Gateway from configuration to a role. Whether an earlier step is still due is
 * read from the Gateway, by `is_inited` and by the token and server in `user_info`; only the
 * configuration has a flag here. The steps that report through a listener note its count, act,
 * settle, and judge by what came since.
 */
#include "tests/support/game.h"

#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/topic_names.h"

namespace vuvodez::test {
namespace {

// Comparing counts keeps an earlier success from passing for this step. When several calls came,
// the last one decides.
void expect_success(const Spy& listener, size_t calls_before, std::string_view step) {
  EXPECT_TRUE(listener.count() > calls_before && listener.last()[0].is_true())
      << step << " failed: " << show(listener.last());
}

}  // namespace

Value Game::listeners() const {
  return map({{"acquire_listener", acquire_listener.callback()},
              {"auth_listener", auth_listener.callback()},
              {"pay_listener", pay_listener.callback()},
              {"logout_listener", logout_listener.callback()},
              {"switch_listener", switch_listener.callback()},
              {"bind_listener", bind_listener.callback()},
              {"queue_listener", queue_listener.callback()},
              {"exit_listener", exit_listener.callback()}});
}

void Game::configure() {
  Init& init = device_.sdk().use<Init>();
  init.config(product, params);
  // Subscribed before `init` can run, or its result would be missed.
  init.subscribe(topic::quarvel::INITED, inited);
  init.quarvel(vendors, listeners());
  if (with_tesh) init.tesh();
  // Lets a test call `configure` itself and add components; `try_init` then does not register
  // everything twice.
  is_configured_ = true;
}

void Game::try_init() {
  if (!is_configured_) configure();
  device_.sdk().use<Init>().init();
  world_.settle();
}

void Game::init() {
  const size_t before = inited.count();
  try_init();
  expect_success(inited, before, "init");
}

std::string Game::acquire(std::string_view vendor) {
  Gateway& gateway = device_.sdk().use<Gateway>();
  if (!gateway.is_inited()) init();
  const size_t before = acquire_listener.count();
  gateway.acquire_token(vendor);
  world_.settle();
  expect_success(acquire_listener, before, "acquire");
  return acquire_listener.last()[1].text();
}

void Game::login(std::string_view server) {
  Gateway& gateway = device_.sdk().use<Gateway>();
  if (!gateway.user_info().has("token")) acquire();
  const size_t before = auth_listener.count();
  gateway.login_with_token(server, gateway.user_info()["token"]);
  world_.settle();
  expect_success(auth_listener, before, "login");
}

// No listener reports on the role, so nothing is checked here.
void Game::enter(std::string_view player_id) {
  Gateway& gateway = device_.sdk().use<Gateway>();
  if (!gateway.user_info().has("server")) login();
  gateway.set_player_info(
      map({{"server_id", gateway.user_info()["server"]}, {"player_id", player_id}, {"player_name", "Ada"}}));
  world_.settle();
}

void Game::restart() {
  device_.restart();
  // The next step must configure the restarted Sdk again; `product`, `params` and `vendors` keep
  // what the test set.
  is_configured_ = false;
  // The braces hold copies of the spies, but copies share their calls, so clearing them empties
  // the members too.
  for (const Spy& spy : {inited, acquire_listener, auth_listener, pay_listener, logout_listener,
                         switch_listener, bind_listener, queue_listener, exit_listener}) {
    spy.clear();
  }
}

}  // namespace vuvodez::test
