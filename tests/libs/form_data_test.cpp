#include "vuvodez/libs/form_data.h"

#include "tests/support/fixture.h"
#include "vuvodez/core/text.h"

namespace vuvodez::test {
namespace {

class FormDataTest : public SdkTestOn<Os::kAndroid> {};

TEST_F(FormDataTest, BodiesAreEncodedByContentType) {
  EXPECT_EQ(smart_content(map({{"a", 1}}), CT_JSON), R"({"a":1})");
  EXPECT_EQ(smart_content(map({{"a", 1}}), CT_URLENCODED), "a=1");
  EXPECT_EQ(smart_content({}, CT_JSON), "");
  EXPECT_EQ(error_of([] { smart_content(map(), "text/plain"); }), "text/plain");
  EXPECT_THROW(smart_content(5, CT_JSON), Error);
}

TEST_F(FormDataTest, BuildsPartsWhoseNamesCannotAddHeaders) {
  FormData form(sdk());
  form.add_simple_part("n", 7);
  form.add_part("fi\"le", "bytes", {}, {}, "a\r\nx-evil: é");

  EXPECT_EQ(
      replace_all(form.build(), form.boundary(), "B"),
      "--B\r\ncontent-disposition: form-data; name=\"n\"\r\n\r\n7\r\n"
      "--B\r\ncontent-disposition: form-data; name=\"fi%22le\"; filename=\"a%0D%0Ax-evil: é\"\r\n"
      "content-type: application/octet-stream\r\ncontent-transfer-encoding: binary\r\n\r\nbytes\r\n--B--");
  EXPECT_EQ(form.boundary().size(), 34u);
  EXPECT_NE(form.boundary(), FormData(sdk()).boundary());

  form.add_simple_part("flag", true);
  EXPECT_THROW(form.build(), Error);
}

}  // namespace
}  // namespace vuvodez::test
