#include "vuvodez/vendors/home/kesgames_qr.h"
#include "sandbox/backend/account/center_reply.h"
#include "sandbox/backend/home/pc_qr_service.h"
#include "tests/support/game.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/home/kesgames_state.h"

namespace vuvodez::test {
namespace {

// The PC road without the account centre, as the channel adapter drives it.
class KesgamesQrTest : public GameTestOn<Os::kWindows> {
 protected:
  void SetUp() override {
    game().configure();
    use<KesgamesState>().opt =
        VendorOptions(map({{"auth_listener", auth}, {"pay_listener", paid}, {"qrcode_listener", qr}}));
  }

  KesgamesQr& road() { return use<KesgamesQr>(); }
  PcQrService& service() { return backend().service<PcQrService>(); }
  size_t requests(std::string_view path) { return backend().requests(path).size(); }
  // The states that the QR listener heard, with their types.
  std::string heard() {
    std::string states;
    for (const Values& call : qr.calls()) states += concat(call[0], "/", call[2], " ");
    return states;
  }

  Spy auth, paid, qr;
};

TEST_F(KesgamesQrTest, AScannedCodeLogsInOnceAndTheTokenIsExchangedAnHourBeforeExpiry) {
  backend().script(PcQrService::kLoginPoll, Response::failure(502));
  road().start_login();
  settle();
  EXPECT_TRUE(includes(qr.calls().at(0)[1], R"({"qrcode_timeout":120})"));
  EXPECT_NE(qr.calls()[0][1]["qrcode_txt"].text().find(road().qrcode_login_uuid.text()), std::string::npos);
  for (int second = 0; second < 4; ++second) wait(1s);
  EXPECT_EQ(requests(PcQrService::kLoginPoll), 5u);  // The 502, then three unscanned, then one more.
  EXPECT_EQ(auth.count(), 0u);

  service().scan_login("player-1");
  wait(1s);
  EXPECT_EQ(heard(), "gen_succ/login scaned/login ");
  const Values login = auth.only();
  EXPECT_TRUE(includes(login[1], R"({"platform":"KESGAMES","with":"KESGAMES","guest":false,
                                     "ext":{"platform":"998233"}})"));
  const Value first_token = login[1]["ptoken"];
  EXPECT_EQ(use<KesgamesState>().auth_info, login[1]);  // The record itself, not a copy.
  wait(10s);
  EXPECT_EQ(requests(PcQrService::kLoginPoll), 6u);

  wait(3600s - 12s);
  EXPECT_EQ(requests(PcQrService::kExchange), 0u);
  wait(2s);
  ASSERT_EQ(requests(PcQrService::kExchange), 1u);
  EXPECT_EQ(backend().requests(PcQrService::kExchange)[0].json()["data"]["token"], first_token);
  EXPECT_NE(login[1]["ptoken"], first_token);
  EXPECT_EQ(logged(login[1]["ptoken"].text()), 0);
}

// The code on screen at a logout is the departed sign-in's: a scan afterwards logs nobody in.
TEST_F(KesgamesQrTest, ALogoutEndsTheLoginCodesPoll) {
  road().start_login();
  settle();
  use<Gateway>().logout(true);
  const size_t polls = requests(PcQrService::kLoginPoll);
  service().scan_login("player-1");
  wait(10s);
  EXPECT_LE(requests(PcQrService::kLoginPoll), polls + 1) << "at most the poll on its way";
  EXPECT_EQ(heard(), "gen_succ/login ");
  EXPECT_EQ(auth.count(), 0u);
}

TEST_F(KesgamesQrTest, AnExpiredCodeTimesOutAndANewCodeEndsTheOldPoll) {
  road().start_login();
  settle();
  road().qrcode_refresh("login");
  settle();
  const size_t polls = requests(PcQrService::kLoginPoll);
  wait(1s);
  EXPECT_EQ(requests(PcQrService::kLoginPoll), polls + 1);  // One chain, not two.

  wait(120s);
  EXPECT_EQ(heard(), "gen_succ/login gen_succ/login timeout/login ");
  EXPECT_TRUE(includes(qr.last()[1], R"({"error_code":4001110,"error_type":"biz"})"));
  const size_t after = requests(PcQrService::kLoginPoll);
  wait(5s);
  EXPECT_EQ(requests(PcQrService::kLoginPoll), after);
  EXPECT_EQ(auth.count(), 0u);
}

TEST_F(KesgamesQrTest, ARefusedPollFailsTheLoginAndAFailedCodeIsReported) {
  backend().script(PcQrService::kLoginPoll, center_refusal(4009999, "banned"));
  road().start_login();
  settle();
  EXPECT_EQ(show(auth.only()), R"([false,{"code":4009999,"msg":"banned","type":"biz"}])");

  backend().script(PcQrService::kLoginGet, Response::failure(503));
  road().qrcode_refresh("login");
  settle();
  EXPECT_EQ(show(qr.last()),
            R"(["gen_fail",{"error_code":503,"error_msg":"","error_type":"network"},"login"])");
}

TEST_F(KesgamesQrTest, ALogoutOrANewLoginEndsTheTokenExchanges) {
  road().start_login();
  settle();
  service().scan_login();
  wait(1s);
  ASSERT_EQ(auth.count(), 1u);
  backend().script(PcQrService::kExchange, Response::failure(502));
  wait(3600s);
  EXPECT_EQ(requests(PcQrService::kExchange), 1u);
  use<Topics>().publish(topic::quarvel::LOGOUT, map());
  wait(3600s * 3);
  EXPECT_EQ(requests(PcQrService::kExchange), 1u);

  road().qrcode_refresh("login");
  settle();
  service().scan_login();
  wait(1s);
  road().qrcode_refresh("login");
  settle();
  service().scan_login();
  wait(1s);
  wait(3601s);
  EXPECT_EQ(requests(PcQrService::kExchange), 2u);  // Only the newest login's.
}

TEST_F(KesgamesQrTest, AnExchangeAnsweredAfterTheLogoutIsDropped) {
  road().start_login();
  settle();
  service().scan_login();
  wait(1s);
  ASSERT_EQ(auth.count(), 1u);
  backend().delay(PcQrService::kExchange, 10s);
  wait(3600s);
  ASSERT_EQ(requests(PcQrService::kExchange), 1u);
  const Value token = use<KesgamesState>().auth_info["ptoken"];
  use<Topics>().publish(topic::quarvel::LOGOUT, map());
  wait(20s);
  EXPECT_EQ(use<KesgamesState>().auth_info["ptoken"], token) << "the late token is not stored";
  wait(3600s * 3);
  EXPECT_EQ(requests(PcQrService::kExchange), 1u) << "nor does its answer start another chain";
}

TEST_F(KesgamesQrTest, ATokenOfLessThanAnHourIsExchangedAfterASecond) {
  service().token_lifetime = 1800s;
  road().start_login();
  settle();
  service().scan_login();
  wait(1s);
  ASSERT_EQ(auth.count(), 1u);
  EXPECT_EQ(requests(PcQrService::kExchange), 0u);
  wait(1s);
  EXPECT_EQ(requests(PcQrService::kExchange), 1u);
}

TEST_F(KesgamesQrTest, ATokenLifetimeThatIsNoDurationStillLogsIn) {
  const Value worst[] = {"1e999", "-1", map({{"s", 1}}), Value()};
  for (const Value& lifetime : worst) {
    SCOPED_TRACE(show(lifetime));
    auth.clear();
    backend().script(PcQrService::kLoginPoll,
                     center_success(map({{"token", "qr-token"}, {"platform", "1"}, {"timeout", lifetime}})));
    const size_t exchanges = requests(PcQrService::kExchange);
    road().start_login();
    settle();
    ASSERT_EQ(auth.count(), 1u);
    EXPECT_TRUE(auth.only()[0].is_true());
    wait(1s);
    EXPECT_EQ(requests(PcQrService::kExchange), exchanges + 1) << "read as expired: exchanged at once";
  }
}

TEST_F(KesgamesQrTest, APaymentCodeIsRenderedAndPolledUntilScanned) {
  use<KesgamesState>().role_info = map({{"roleId", "7001"}});
  road().start_login();
  settle();
  service().scan_login();
  wait(1s);
  use<KesgamesState>().pay_params = map({{"cpOrderId", "order-1"}, {"amount", 600}});
  road().qrcode_pay();
  settle();
  EXPECT_EQ(show(service().last_order),
            R"({"orderInfo":{"amount":600,"cpOrderId":"order-1"},"roleInfo":{"roleId":"7001"}})");
  const Value info = qr.last()[1];
  EXPECT_EQ(qr.last()[0], "gen_succ");
  EXPECT_TRUE(info["qrcode_img"].has_text());
  EXPECT_EQ(info["qrcode_uuid"], road().qrcode_pay_uuid);
  wait(2s);
  service().scan_pay();
  wait(1s);
  EXPECT_EQ(qr.last()[0], "scaned");
  EXPECT_EQ(qr.last()[2], "pay");
  EXPECT_EQ(paid.count(), 0u);

  road().qrcode_refresh("pay");
  settle();
  road().qrcode_refresh("pay");  // The newer code ends the poll of the older.
  settle();
  const size_t polls = requests(PcQrService::kPayPoll);
  wait(1s);
  EXPECT_EQ(requests(PcQrService::kPayPoll), polls + 1);
  wait(121s);
  EXPECT_EQ(show(qr.last()),
            R"(["timeout",{"error_code":4001110,"error_msg":"qrcode expired","error_type":"biz"},"pay"])");
  EXPECT_EQ(heard().find("timeout/pay"), heard().rfind("timeout/pay"));

  backend().script(PcQrService::kPayPoll, center_refusal(4002001, "order closed"));
  road().qrcode_refresh("pay");
  settle();
  EXPECT_EQ(show(paid.only()),
            R"([false,"order-1",{"error_code":4002001,"error_msg":"order closed","error_type":"biz"}])");
}

TEST_F(KesgamesQrTest, ACodeThatCannotBeRenderedStartsNoPoll) {
  road().start_login();
  settle();
  service().scan_login();
  wait(1s);
  host().remove("qrcode_gen_bmp");
  road().qrcode_refresh("pay");
  settle();
  EXPECT_EQ(qr.last()[0], "gen_fail");
  EXPECT_EQ(qr.last()[1]["error_code"], "gen_fail");
  EXPECT_EQ(show(backend().requests(PcQrService::kPayGet).back().json()["data"]["orderInfo"]), "{}");
  wait(3s);
  EXPECT_EQ(requests(PcQrService::kPayPoll), 0u);
}

TEST_F(KesgamesQrTest, WithoutAListenerTheRoadStillLogsIn) {
  use<KesgamesState>().opt = VendorOptions(map({{"auth_listener", auth}}));
  road().start_login();
  settle();
  service().scan_login();
  wait(1s);
  EXPECT_EQ(auth.only()[0], true);
}

}  // namespace
}  // namespace vuvodez::test
