// What the monitoring tests share: the SDK log opened with saving on, as the package's start-up opens it, and
// a check that every stats, logs and traces document that reached the ingester was of the OTLP form.
#pragma once

#include <string>
#include <vector>

#include "sandbox/backend/ingester_service.h"
#include "tests/support/fixture.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez::test {

class MonitorTest : public SdkTest {
 protected:
  MonitorTest() { use<Log>().open_log(true); }
  ~MonitorTest() override {
    EXPECT_EQ(backend().service<sandbox::IngesterService>().malformed(), std::vector<std::string>());
  }
};

}  // namespace vuvodez::test
