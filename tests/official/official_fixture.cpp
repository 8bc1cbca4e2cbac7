/*
 * Sets up the package and game that the official tests share, and gives them short ways to log in,
 * to start a single vendor and to report a callback address. acquire() goes through the gateway
 * and starts the game if needed, while start() passes the gateway by.
 */
#include "tests/official/official_fixture.h"

#include "sandbox/host/sample_package.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {

OfficialFixture::OfficialFixture(Os os) : Fixture(os) { set_up_package(); }

void OfficialFixture::set_up_package() {
  SamplePackage& package = host().service<SamplePackage>();
  // A package that already lists SDKs is left as it is, so calling this again after a restart adds
  // none twice. The game's parameters and vendors are set afresh each time.
  if (package.meta()["sdks"].empty()) {
    package.meta().set("overseas", true);
    package.add_sdk("OFFICIAL", {"ACCOUNT"});
    package.add_sdk("FB", {"ACCOUNT"});
    package.add_sdk("OFFICIALPAY", {"PAY"});
  }
  game_.params = parse(R"({"overseas":true,"publish_area":"sg"})");
  game_.vendors = parse(R"({"OFFICIAL":{},"FB":{},"OFFICIALPAY":{}})");
}

void OfficialFixture::refuse_acquire(int status, int times) {
  backend().script("/v2/acquire", Response::json(map({{"code", status}, {"message", "refused"}}), status),
                   times);
}

void OfficialFixture::acquire(std::string_view vendor) {
  // Only the first acquire of a run starts the game; later ones reuse the running gateway.
  if (!gateway().is_inited()) game_.init();
  gateway().acquire_token(vendor);
  settle();
}

OfficialFixture::Heard OfficialFixture::start(Vendor& vendor, const Value& parameters) {
  Heard heard;
  const Value record =
      map({{"auth_listener", heard.auth.callback()}, {"logout_listener", heard.logout.callback()}});
  // The caller's parameters are merged last, so they add to the two listeners and can replace
  // them.
  record.update(parameters);
  const Spy done;
  vendor.init(VendorOptions(record), done);
  // There is no settle() before this, so a vendor started here has to answer its init at once.
  EXPECT_TRUE(done.only()[0].is_true());
  return heard;
}

void OfficialFixture::reach(std::string_view query, std::string_view host) {
  const Value uri = concat("https://", host, "/oauth?", query);
  use<Topics>().publish(topic::LOGIN_DONE, map({{"args", map({{"type", "oauthUri"}, {"uri", uri}})}}));
  settle();
}

}  // namespace vuvodez::test
