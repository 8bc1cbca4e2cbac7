#include "sandbox/backend/accounts.h"
#include "sandbox/backend/backend.h"
#include "tests/native/native_game.h"
#include "vuvodez/core/json.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::test {
namespace {

using namespace SKYREL_ACCOUNT_ERROR_CODES;

// The QR content for a game's own picture, and the page-bridge forms that a web page gets.
class NativeQrcodeTest : public NativeGameTest {
 protected:
  Value ask(std::string_view function) {
    call("native.modules.pc_qrcode", function, list({cb(function)}));
    return last(function);
  }
};
VUVODEZ_ON_EVERY_OS(NativeQrcodeTest);

TEST_P(NativeQrcodeTest, TheContentNamesTheLoginUuid) {
  init();
  const Value raw = ask("get_qrcode_bmp_string");
  ASSERT_EQ(raw.at(0), true) << show(raw);
  EXPECT_EQ(show(json::decode(raw.at(1).text())), R"({"type":"login","uuid":"uuid-1"})");

  const Value page = ask("get_qrcode_bmp_string_with_cache_for_h5").at(0);
  EXPECT_TRUE(includes(page, R"({"succ":true,"ver":"v2"})")) << show(page);
  EXPECT_EQ(show(json::decode(page["body"].text_or(""))), R"({"type":"login","uuid":"uuid-2"})");
  EXPECT_EQ(backend().requests("/v2/gen_uuid").size(), 2u) << "nothing is cached";
}

TEST_P(NativeQrcodeTest, APageHearsEveryFailureInItsOwnForm) {
  init();
  backend().script("/v2/gen_uuid", Response::failure(500), 2);
  const Value raw = ask("get_qrcode_bmp_string");
  EXPECT_EQ(raw.at(0), false);
  EXPECT_TRUE(raw.at(1).has("code") && raw.at(1).has("msg") && !raw.at(1).has("type")) << show(raw);
  EXPECT_EQ(show(ask("get_qrcode_bmp_string_with_cache_for_h5").at(0)),
            show(map({{"succ", false},
                      {"body", map({{"err_code", CODE_QRCODE_GET_DATA_EMPTY},
                                    {"err_msg", "获取二维码数据失败"},
                                    {"ext_info", map()}})},
                      {"ver", "v2"}})));

  // Without a code to poll, the lower failure comes through.
  const Value polled = ask("query_stauts_loop");
  ASSERT_EQ(polled.at(0), false) << show(polled);
  const Value page = ask("query_stauts_loop_for_h5").at(0);
  EXPECT_EQ(page["succ"], false);
  EXPECT_EQ(show(page["body"]["err_code"]),
            show(polled.at(1)["code"].or_else(CODE_QRCODE_QUERY_DATA_FAILED)));
  EXPECT_EQ(page["ver"], "v2");
}

class PcNativeQrcodeTest : public NativeQrcodeTest {};
VUVODEZ_ON(PcNativeQrcodeTest, ::vuvodez::Os::kWindows);

TEST_P(PcNativeQrcodeTest, APcLoginAnswersWithTheRecordOnceTheCodeIsGranted) {
  init();
  call("native.modules.pc_qrcode", "login_with_qrcode", list({cb("qr")}));
  wait(Seconds(2));
  EXPECT_TRUE(heard("qr").empty());

  Accounts& accounts = backend().service<Accounts>();
  const Account& account = accounts.create();
  const std::string token = accounts.issue_token(account);
  const Value grant = map({{"token", token}, {"uuid", "uuid-1"}});
  ASSERT_EQ(backend()
                .handle(Request("POST", "https://gw.example.com/v2/grant_uuid_access", {},
                                json::encode(grant).value_or("")))
                .status,
            200);
  wait(Seconds(2));
  const Value answer = last("qr");
  ASSERT_EQ(answer.at(0), true) << show(answer);
  EXPECT_TRUE(answer.at(1)["token"].has_text()) << show(answer);
  EXPECT_EQ(answer.at(1)["uid"], account.uid) << "the login record, not the token alone";
  EXPECT_EQ(heard("qr").size(), 1u);
}

}  // namespace
}  // namespace vuvodez::test
