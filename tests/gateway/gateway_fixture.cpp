/*
 * Supplies the gateway tests with a vendor that records calls and a game that is wired to it. The
 * gateway calls `PlayedVendor`, which passes the arguments to its spies and stays silent until a
 * test uses the listeners kept from `init`. `GatewayFixture` declares the vendor in the sample
 * package, registers it on first use, and turns short API names into backend routes for scripting,
 * counting and reading requests.
 */
#include "tests/gateway/gateway_fixture.h"

#include "sandbox/host/key_store_service.h"
#include "sandbox/host/sample_package.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/registry.h"

namespace vuvodez::test {
namespace {

std::string route(std::string_view api) { return concat("/v2/", api); }

}  // namespace

PlayedVendor::PlayedVendor(Sdk& sdk)
    : AccountVendor(sdk, "TESTER", operations_of<PlayedVendor>(), {Ability::kAccount, Ability::kPay}) {}

void PlayedVendor::init(const VendorOptions& opt, const Callback& cb) {
  // Kept for `authorise` and `report`, whose listeners come from these options, so neither is of
  // use before `init` has run.
  opt_ = opt;
  inits.callback()(opt.record());
  // A true "broken" option makes the vendor fail its start with code 77.
  opt["broken"].truthy() ? cb(false, 77, "broken") : cb(true);
}

bool PlayedVendor::login_fail(const Value& status, const Value& params, const Callback& /*fail_cb*/) {
  failures.callback()(status, params);
  return takes_failures_over;
}

void PlayedVendor::pay(const Value& product_id, const Value& count, const Value& order_id, const Value& body,
                       const Value& override_options) {
  payments.callback()(product_id, count, order_id, body, override_options);
}

// Token and id both derive from `pid`, so "bob" gives "secret-of-bob" and tests can tell accounts
// apart.
Value PlayedVendor::result_of(std::string_view pid) {
  return map({{"platform", "TESTER"}, {"ptoken", concat("secret-of-", pid)}, {"pid", pid}});
}

void PlayedVendor::authorise(std::string_view pid) const {
  opt_.auth_listener(true, result_of(pid), map({{"nickname", "Al"}}));
}

GatewayFixture::GatewayFixture(Os os) : Fixture(os) {
  host().service<SamplePackage>().add_sdk("TESTER", {"ACCOUNT", "PAY"}, map({{"app_id", "from-package"}}));
}

PlayedVendor& GatewayFixture::vendor() {
  use<VendorRegistry>().put("TESTER", use<PlayedVendor>());
  return use<PlayedVendor>();
}

void GatewayFixture::acquire_through_vendor() {
  // Registration has to precede `init`. A game that is already running is not started again, so a
  // test may call this in a loop.
  vendor();
  if (!gateway().is_inited()) game().init();
  gateway().acquire_token();
  vendor().authorise();
  settle();
}

void GatewayFixture::answer(std::string_view api, std::string_view json, int http_status) {
  // The body is replaced with the raw text, so a reply may also be JSON that does not parse.
  Response response = Response::json(map(), http_status);
  response.body = json;
  backend().script(route(api), response);
}

void GatewayFixture::answer_status(std::string_view api, int http_status, int times) {
  backend().script(route(api), Response::failure(http_status), times);
}

size_t GatewayFixture::requests(std::string_view api) { return backend().requests(route(api)).size(); }

Value GatewayFixture::sent(std::string_view api) {
  const std::vector<Request> all = backend().requests(route(api));
  // Nil when the API was never called.
  return all.empty() ? Value() : all.back().json();
}

Value GatewayFixture::stored(std::string_view key) { return host().service<KeyStoreService>().stored(key); }

void GatewayFixture::follow(const std::vector<std::string>& topics) {
  // Each subscription holds its own copy of the name, since the loop variable is gone by the time
  // the topic is published.
  for (const std::string& name : topics)
    use<Topics>().subscribe(name, [this, name] { order_.push_back(name); });
}

}  // namespace vuvodez::test
