// What every test stands on: an Sdk on a sandbox host, with the in-process backend and the virtual clock.
//
//   class OrdersTest : public SdkTest {};        // TEST_P, once on each OS
//   VUVODEZ_ON_EVERY_OS(OrdersTest);
//   class BillingTest : public SdkTestOn<Os::kAndroid> {};  // TEST_F
//
// The app starts at the first `sdk()`, so prepare the host and the settings before it. A complaint of the
// host fails the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/world.h"
#include "vuvodez/core/callback.h"
#include "vuvodez/core/error.h"

#define VUVODEZ_ON(suite, ...) \
  INSTANTIATE_TEST_SUITE_P(, suite, ::testing::Values(__VA_ARGS__), ::vuvodez::test::os_label)
#define VUVODEZ_ON_MOBILE(suite) VUVODEZ_ON(suite, ::vuvodez::Os::kAndroid, ::vuvodez::Os::kIos)
#define VUVODEZ_ON_EVERY_OS(suite) \
  VUVODEZ_ON(suite, ::vuvodez::Os::kAndroid, ::vuvodez::Os::kIos, ::vuvodez::Os::kWindows)

namespace vuvodez {

void PrintTo(const Value& value, std::ostream* out);
void PrintTo(const Values& values, std::ostream* out);
void PrintTo(Os os, std::ostream* out);

namespace test {

using namespace sandbox;  // NOLINT: tests speak of the sandbox all the time.

std::string os_label(const ::testing::TestParamInfo<Os>& info);

// A value from JSON text; a slip in the text fails the test.
Value parse(std::string_view json);

// A value as JSON with sorted keys, for comparing whole records: EXPECT_EQ(show(reply), R"({"code":0})").
// A callback shows as "function".
std::string show(const Value& value);
std::string show(const Values& values);

// Whether `actual` holds everything in the JSON text. Its maps may have further fields.
::testing::AssertionResult includes(const Value& actual, std::string_view json);

// The message of the Error that the code throws, or "" when it throws none.
std::string error_of(const std::function<void()>& code);

// A callback that remembers its calls. Copies share them.
class Spy {
 public:
  Spy();
  operator Callback() const { return callback_; }
  operator Value() const { return callback_; }
  const Callback& callback() const { return callback_; }

  size_t count() const { return calls_->size(); }
  const std::vector<Values>& calls() const { return *calls_; }
  // The arguments of the last call; none before the first.
  Values last() const;
  // The arguments of the only call; fails the test unless there was exactly one.
  Values only() const;
  void clear() const { calls_->clear(); }

 private:
  std::shared_ptr<std::vector<Values>> calls_;
  Callback callback_;
};

class Fixture : public ::testing::Test {
 public:
  explicit Fixture(Os os);
  ~Fixture() override;

  Os os() const { return device_.host().os(); }
  World& world() { return world_; }
  Device& device() { return device_; }
  SandboxHost& host() { return device_.host(); }
  Backend& backend() { return world_.backend(); }
  Settings& settings() { return device_.settings(); }
  Sdk& sdk() { return device_.sdk(); }
  template <class T>
  T& use() {
    return sdk().use<T>();
  }

  void settle() { world_.settle(); }
  void wait(Seconds time) { world_.wait(time); }
  void restart() { device_.restart(); }

  // Calls an export by name, as the bridges do; an Error when there is none.
  Values call(std::string_view module, std::string_view path, Args args = {});
  Value variable(std::string_view module, std::string_view path);
  // Hears the topic from now on.
  Spy listen(std::string_view topic);
  // How many lines the host has logged that hold the text. Gated lines need `use<Log>().open_log(true)`.
  int logged(std::string_view text);
  // The longest interval, in seconds, that the host has been asked to time so far.
  double longest_timer() const;

 private:
  World world_;
  Device& device_;
};

class SdkTest : public ::testing::WithParamInterface<Os>, public Fixture {
 public:
  SdkTest() : Fixture(GetParam()) {}
};

template <Os kOs>
class SdkTestOn : public Fixture {
 public:
  SdkTestOn() : Fixture(kOs) {}
};

}  // namespace test
}  // namespace vuvodez
