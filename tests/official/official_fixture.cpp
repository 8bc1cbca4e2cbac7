#include "tests/official/official_fixture.h"

#include "sandbox/host/sample_package.h"

namespace vuvodez::test {

OfficialFixture::OfficialFixture(Os os) : Fixture(os) { set_up_package(); }

void OfficialFixture::set_up_package() {
  SamplePackage& package = host().service<SamplePackage>();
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
  if (!gateway().is_inited()) game_.init();
  gateway().acquire_token(vendor);
  settle();
}

}  // namespace vuvodez::test
