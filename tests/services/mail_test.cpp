/*
 * Tests the mail module against the sandbox's game adapter: pages kept in memory, pushes that make
 * them stale, batches of mail ids, the one-tap loop, and the cut-off of these when the role
 * leaves. A case calls start() first, which sets the push handler and sends five mails before the
 * role enters, because entering already pulls page 1. After that, cases count the requests per api
 * and the calls of the spies. The cases about a leaving role run on Android, iOS and Windows, the
 * others on Android.
 */
#include <functional>
#include <type_traits>

#include "sandbox/backend/services/game_adapter_service.h"
#include "tests/support/game.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

// The base class depends on the template parameter, so inherited members have to be named through
// this-> here and in the typed cases.
template <Os kOs>
class MailTestOn : public GameTestOn<kOs> {
 protected:
  GameAdapterService& service() { return this->backend().template service<GameAdapterService>(); }
  size_t requests(std::string_view api) {
    return this->backend().requests(concat("/client_api_v2/mail", api)).size();
  }
  void start() {
    this->call("vuvodez_mail", "init");
    this->call("vuvodez_mail", "set_mail_push_handlers", {pushes});
    for (int i = 1; i <= 5; ++i) {
      service().send_mail(std::string(Game::kPlayerId), map({{"mail_id", concat("m", i)}}));
    }
    this->game().enter();
  }
  Values get_mails(int page) {
    const Spy cb;
    this->call("vuvodez_mail", "get_mails", {page, cb});
    this->settle();
    return cb.only();
  }

  // Shared by repeated calls of start() in one case, so its count keeps growing and is compared
  // with an earlier one.
  Spy pushes;
};
using MailTest = MailTestOn<Os::kAndroid>;

// A typed suite takes types and not values, so each Os is wrapped in an integral_constant.
template <class T>
class MailOnEachOsTest : public MailTestOn<T::value> {};
using Oses = ::testing::Types<std::integral_constant<Os, Os::kAndroid>, std::integral_constant<Os, Os::kIos>,
                              std::integral_constant<Os, Os::kWindows>>;
TYPED_TEST_SUITE(MailOnEachOsTest, Oses);

TEST_F(MailTest, PagesComeFromMemoryUntilTheMailboxChanges) {
  start();
  EXPECT_EQ(requests("/list"), 1u);  // The role's coming online pulls page 1,
  EXPECT_EQ(pushes.count(), 1u);     // which is news after the start.
  const Values page = get_mails(1);
  EXPECT_EQ(page[1]["mails"].size(), 5u);
  // Emptying the answer must leave the page in memory as it was; the next ask gets five mails
  // without a request.
  page[1]["mails"].clear();
  EXPECT_EQ(get_mails(1)[1]["mails"].size(), 5u);
  EXPECT_EQ(requests("/list"), 1u);

  const Value now_ms = page[1]["now_ms"];
  // One millisecond newer than the page held, so it is signalled and the page is dropped. The next
  // ask then sends the second request.
  use<Topics>().publish("chat_info_mail_update_push", map({{"now_ms", now_ms.integer_or(0) + 1}}));
  EXPECT_EQ(pushes.count(), 2u);
  get_mails(1);
  EXPECT_EQ(requests("/list"), 2u);
  use<Topics>().publish("chat_info_mail_update_push", map({{"now_ms", 1}}));  // Older: not news, yet current.
  EXPECT_EQ(pushes.count(), 2u);
  get_mails(1);
  EXPECT_EQ(requests("/list"), 3u);

  wait(600s);  // The refresh pulls page 1 again.
  EXPECT_EQ(requests("/list"), 4u);
}

// Pages count from 1: what is no whole number from 1 asks for the first.
TEST_F(MailTest, APageThatIsNoWholeNumberFromOneAsksForTheFirst) {
  start();
  // The cases that end at page 1 stand before 2 and 3. When get_mails answers from memory, the
  // last request on record is therefore still one for page 1.
  const struct {
    Value page;
    int64_t sent;
  } cases[] = {{0, 1}, {-3, 1}, {2.5, 1}, {"1e999", 1}, {map({{"page", 2}}), 1}, {"2", 2}, {3, 3}};
  for (const auto& c : cases) {
    for (const char* const name : {"get_mails", "get_mails_from_server"}) {
      const Spy cb;
      call("vuvodez_mail", name, {c.page, cb});
      settle();
      EXPECT_EQ(backend().requests("/mail/list").back().json()["page"], c.sent)
          << name << " " << show(c.page);
      EXPECT_EQ(cb.count(), 1u);
    }
  }
}

TEST_F(MailTest, ManyIdsGoInBatchesAndAFailedBatchCostsOnlyItself) {
  service().batch_size = 2;
  start();
  const Value params = map({{"mail_ids", list({"m1", "m2", "m3", "m4", "m5"})}, {"delete", false}});
  // Scripts are used in order, one per request: m1 and m2 succeed, m3 and m4 fail with code 7, and
  // m5 meets the service's own reply. The merged list holds m1, m2 and m5.
  backend().script("/mail/fetch_attachment", Response::json(parse(R"({"code":0,"succ_list":["m1","m2"]})")));
  backend().script("/mail/fetch_attachment", Response::json(parse(R"({"code":7,"message":"busy"})")));
  const Spy cb, batch_cb;
  call("vuvodez_mail", "fetch_attachment", {params, cb, batch_cb});
  settle();
  EXPECT_EQ(requests("/fetch_attachment"), 3u);
  EXPECT_EQ(batch_cb.count(), 3u);
  EXPECT_EQ(show(cb.only()[1]["succ_list"]), R"(["m1","m2","m5"])");
  EXPECT_EQ(show(backend().requests("/mail/fetch_attachment").back().json()["mail_ids"]), R"(["m5"])");

  // Up to the batch size, one request.
  call("vuvodez_mail", "set_mails_read", {map({{"mail_ids", list({"m1", "m2"})}}), Spy(), Spy()});
  settle();
  EXPECT_EQ(requests("/read"), 1u);
}

TEST_F(MailTest, ABatchSizeBeyondEveryCountSendsOneRequest) {
  service().batch_size = 1e19;  // More than any id count, and more than a 64-bit count can hold.
  start();
  const Spy cb;
  call("vuvodez_mail", "set_mails_read", {map({{"mail_ids", list({"m1", "m2", "m3"})}}), cb, Spy()});
  settle();
  EXPECT_EQ(requests("/read"), 1u);
  EXPECT_EQ(cb.only().size(), 4u) << show(cb.only());  // A single request's failure keeps its body.
}

TEST_F(MailTest, AOneTapLoopGoesOnWhileThereIsMoreUntilInterrupted) {
  start();
  const Spy cb, batch_cb;
  // The action given by the caller is left out of the first request, and the loop sets its own
  // "continue" on later ones.
  call("vuvodez_mail", "operate_all", {map({{"operation", "read"}, {"action", "stale"}}), cb, batch_cb});
  settle();
  // Five requests for five mails, with the counts added up and the ids joined in one answer.
  EXPECT_EQ(requests("/operate_all"), 5u);
  EXPECT_EQ(cb.only()[1]["result"]["count"], 5);
  EXPECT_EQ(cb.only()[1]["result"]["ids"].size(), 5u);
  EXPECT_FALSE(backend().requests("/mail/operate_all").front().json().has("action"));
  EXPECT_EQ(backend().requests("/mail/operate_all").back().json()["action"], "continue");

  const Spy interrupted;
  call("vuvodez_mail", "operate_all", {map({{"operation", "fetch_attachment"}}), interrupted, Spy()});
  // The interrupt comes while the first request is out. Its reply is still delivered, with
  // has_more true, but no second request follows: 5 + 1 = 6.
  call("vuvodez_mail", "interrupt");
  settle();
  EXPECT_EQ(requests("/operate_all"), 6u);
  EXPECT_EQ(interrupted.only()[1]["has_more"], true);
}

TEST_F(MailTest, OneTapCountsBeyondSixtyFourBitsAreSummedAsNumbers) {
  start();
  // Each count is the largest signed 64-bit number, so their sum fits no such integer and is
  // checked as a floating-point number. The small n beside it adds up as usual, 1 + 2 = 3.
  const char* const replies[] = {
      R"({"code":0,"has_more":true,"result":{"count":9223372036854775807,"n":1}})",
      R"({"code":0,"has_more":false,"result":{"count":9223372036854775807,"n":2}})"};
  for (const char* reply : replies) backend().script("/mail/operate_all", Response::json(parse(reply)));
  const Spy cb;
  call("vuvodez_mail", "operate_all", {map({{"operation", "read"}}), cb, Spy()});
  settle();
  EXPECT_EQ(cb.only()[1]["result"]["n"], 3);
  EXPECT_DOUBLE_EQ(cb.only()[1]["result"]["count"].number_or(0), 2 * 9223372036854775807.0);
}

// The role's end (a logout, the role offline, another role) cuts off a page on its way: its caller hears so
// once, and the page is neither kept nor signalled.
TYPED_TEST(MailOnEachOsTest, APageThatArrivesAfterTheRoleLeftIsNotKept) {
  const struct {
    std::string_view name;
    std::function<void()> leave;
    bool next_role;
  } cases[] = {
      {"logout", [this] { this->template use<Gateway>().logout(true); }, false},
      {"offline", [this] { this->template use<Gateway>().player_offline(); }, false},
      {"another role", [this] { this->game().enter("7003"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    this->start();
    // The reply takes two seconds, so the role leaves while the page is on its way, and the three
    // seconds waited below cover its arrival.
    this->backend().delay("/mail/list", 2s);
    const Spy late;
    this->call("vuvodez_mail", "get_mails_from_server", {1, late});
    c.leave();
    // Taken after leaving, because entering as another role pulls a page of its own. A pull sent
    // later may signal once, and the late page may not.
    const size_t pushed = this->pushes.count(), lists = this->requests("/list");
    this->wait(3s);
    EXPECT_EQ(show(late.only()), R"([false,7000002,"get_mails cut off by logout"])");
    EXPECT_EQ(this->pushes.count(), pushed + this->requests("/list") - lists)
        << "only pulls sent since then signal";
    // The five mails belong to the first role, so the next one sees an empty page. Where no role
    // follows, a new request has to go out.
    const Values page = this->get_mails(1);
    if (c.next_role) {
      EXPECT_EQ(show(page[1]["mails"]), "[]") << "the next role's own page";
    } else {
      EXPECT_EQ(this->requests("/list"), lists + 1) << "the page of the role that left is not served";
    }
  }
}

// Batches of mail ids and a one-tap loop act for the role that started them: once it has left, no further
// request goes out under the next role's token, and the caller hears its cut-off once.
TYPED_TEST(MailOnEachOsTest, BatchesAndOneTapLoopsStopWhenTheRoleLeaves) {
  const std::function<void()> leaving[] = {[this] { this->template use<Gateway>().logout(true); },
                                           [this] { this->template use<Gateway>().player_offline(); },
                                           [this] { this->game().enter("7003"); }};
  const Value ids = list({"m1", "m2", "m3", "m4", "m5"});
  // The path and the function name are kept apart because they can differ, as with /delete and
  // delete_mails, and the cut-off message uses the function's name.
  const struct {
    std::string_view api, name;
    std::function<void(const Spy&, const Spy&)> start;
  } operations[] = {
      {"/fetch_attachment", "fetch_attachment",
       [&](const Spy& cb, const Spy& batch_cb) {
         this->call("vuvodez_mail", "fetch_attachment", {map({{"mail_ids", ids}}), cb, batch_cb});
       }},
      {"/delete", "delete_mails",
       [&](const Spy& cb, const Spy& batch_cb) {
         this->call("vuvodez_mail", "delete_mails", {map({{"mail_ids", ids}}), cb, batch_cb});
       }},
      {"/operate_all", "operate_all",
       [&](const Spy& cb, const Spy& batch_cb) {
         this->call("vuvodez_mail", "operate_all", {map({{"operation", "read"}}), cb, batch_cb});
       }},
  };
  // Five ids in batches of two would take three requests, and the one-tap loop goes on while there
  // is more. One request after the role left therefore shows that the rest was given up.
  this->service().batch_size = 2;
  for (const auto& operation : operations) {
    for (const auto& leave : leaving) {
      SCOPED_TRACE(operation.api);
      this->start();
      this->settle();
      const size_t sent = this->requests(operation.api);
      // Holds back the first reply so that leave() comes between it and the next request. That
      // reply reaches no batch callback either.
      this->backend().delay(concat("/mail", operation.api), 2s);
      const Spy cb, batch_cb;
      operation.start(cb, batch_cb);
      leave();
      this->wait(3s);
      EXPECT_EQ(this->requests(operation.api), sent + 1);
      EXPECT_EQ(batch_cb.count(), 0u);
      EXPECT_EQ(show(cb.only()), concat(R"([false,7000002,")", operation.name, R"( cut off by logout"])"));
    }
  }
}

}  // namespace
}  // namespace vuvodez::test
