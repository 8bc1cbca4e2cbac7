// The stand-in carrier passes a message on as the sender's JSON wrote it, found where it stands.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "sandbox/host/json_field.h"

namespace vuvodez::sandbox {
namespace {

TEST(JsonFieldTest, FindsATopLevelFieldPastStringsAndNestedTables) {
  const struct {
    std::string_view record;
    std::optional<std::string_view> msg;
  } cases[] = {
      {R"({"msg":"a\",\"b\\","msg_id":1})", R"("a\",\"b\\")"},
      {R"({"msg":"\\\"\\\\"})", R"("\\\"\\\\")"},
      {R"( { "id" : [1,{"msg":"x"}] , "msg" : "y" } )", R"("y")"},
      {R"({"id":{"a":"}\""},"msg":{"b":[1,"]"]}})", R"({"b":[1,"]"]})"},
      {R"({"msg":"1","msg":"2"})", R"("2")"},  // As a decoder keeps it.
      {R"({"msg":-1.5e3})", "-1.5e3"},
      {R"({"m\u0073g":"x"})", std::nullopt},
      {R"({"id":1})", std::nullopt},
      {"{}", std::nullopt},
      {R"(["msg","x"])", std::nullopt},
      {R"({"msg":"unclosed)", std::nullopt},
      {R"({"msg":{"a":1})", std::nullopt},
  };
  for (const auto& [record, msg] : cases) EXPECT_EQ(json_field(record, "msg"), msg) << record;
}

}  // namespace
}  // namespace vuvodez::sandbox
