#include "vuvodez/runtime/json_front.h"

#include "sandbox/host/device_service.h"
#include "tests/support/fixture.h"
#include "vuvodez/core/host_names.h"

namespace vuvodez::test {
namespace {

class JsonFrontTest : public SdkTest {
 public:
  DeviceProfile& profile() { return host().service<DeviceService>().profile(); }

  Value encode(std::string_view module, std::string_view function, Args args) {
    return call(module, function, args).first();
  }
  bool is_host_json(std::string_view module) { return variable(module, "is_host_json").truthy(); }
  // A map that holds an empty map and the module's own empty list.
  Value nested_empties(std::string_view module) {
    return map({{"m", map()}, {"l", call(module, "newArray").first()}});
  }
};
VUVODEZ_ON_EVERY_OS(JsonFrontTest);

TEST_P(JsonFrontTest, DecodingNeverThrowsAndEncodingFailsQuietly) {
  for (const char* module : {"vuvodez_json", "vuvodez_host_json"}) {
    EXPECT_TRUE(call(module, "decode", {""})[0].is_nil());
    EXPECT_TRUE(call(module, "safe_decode", {"{oops"})[0].is_nil());
    EXPECT_EQ(show(call(module, "decode", {"[]"})[0]), "[]");
    EXPECT_TRUE(call(module, "encode", {map({{"f", Callback([] {})}})})[0].is_nil());
  }
}

TEST_P(JsonFrontTest, TheOptionWritesEveryEmptyTableAsAListOnlyUnderTheHostBinding) {
  const Value as_arrays = map({{"encode_empty_array", true}});
  EXPECT_FALSE(is_host_json("vuvodez_json"));
  EXPECT_EQ(encode("vuvodez_json", "encode", {call("vuvodez_json", "newArray").first()}), "[]");
  EXPECT_EQ(encode("vuvodez_json", "encode_with_option", {nested_empties("vuvodez_json"), as_arrays}),
            R"({"m":{},"l":[]})");

  call("vuvodez_json", "enable_host_json", {true});
  EXPECT_TRUE(is_host_json("vuvodez_json"));
  EXPECT_EQ(encode("vuvodez_json", "encode", {call("vuvodez_json", "newArray").first()}), "{}");
  EXPECT_EQ(encode("vuvodez_json", "encode_with_option", {nested_empties("vuvodez_json"), as_arrays}),
            R"({"m":[],"l":[]})");
  EXPECT_EQ(encode("vuvodez_json", "encode_with_option", {map({{"m", map()}}), map()}), R"({"m":{}})");

  EXPECT_TRUE(is_host_json("vuvodez_host_json"));
  EXPECT_EQ(encode("vuvodez_host_json", "encode_as_array", {nested_empties("vuvodez_host_json")}),
            R"({"m":[],"l":[]})");
  call("vuvodez_json", "enable_host_json", {false});
  EXPECT_FALSE(is_host_json("vuvodez_json"));
}

TEST_P(JsonFrontTest, AnOutdatedAndroidHostKeepsTheCodecPackage) {
  profile().os_version = "19";
  call("vuvodez_json", "enable_host_json", {true});
  call("vuvodez_host_json", "prepare");
  const bool is_outdated = os() == Os::kAndroid;
  EXPECT_EQ(is_host_json("vuvodez_json"), !is_outdated);
  EXPECT_EQ(is_host_json("vuvodez_host_json"), !is_outdated);
  EXPECT_EQ(encode("vuvodez_host_json", "encode_as_array", {nested_empties("vuvodez_host_json")}),
            is_outdated ? R"({"m":{},"l":[]})" : R"({"m":[],"l":[]})");
}

TEST_P(JsonFrontTest, AHostThatCannotShareItsBindingChangesNothing) {
  host().remove(host_names::kJsonIsSupportGlobal);
  call("vuvodez_json", "enable_host_json", {true});
  EXPECT_FALSE(is_host_json("vuvodez_json"));
  EXPECT_EQ(logged("does not support its JSON binding for global use"), 1);

  host().remove(host_names::kJsonBinding);
  restart();
  EXPECT_FALSE(is_host_json("vuvodez_host_json"));
  EXPECT_EQ(encode("vuvodez_host_json", "encode", {call("vuvodez_host_json", "newArray").first()}), "[]");
}

}  // namespace
}  // namespace vuvodez::test
