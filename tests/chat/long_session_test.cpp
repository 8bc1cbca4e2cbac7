#include <gtest/gtest.h>

#include "tests/chat/chat_fixture.h"
#include "vuvodez/chat/role_chat.h"
#include "vuvodez/core/text.h"

namespace vuvodez::test {
namespace {

class LongChatSessionTest : public ChatTestOn<Os::kAndroid> {};

// A session of many messages keeps the server's memory flat: it holds the latest requests, and the latest
// messages of the session, which its history gives.
TEST_F(LongChatSessionTest, TheServerKeepsTheLatestRequestsAndMessages) {
  start_role_chat(map());
  const std::string session = use<RoleChat>().personal_session_id("7002");
  const size_t sent = ChatStandIn::kKeptRequests + 1;
  for (size_t i = 1; i <= sent; ++i) {
    use<RoleChat>().send_text_msg(concat("message ", i), session, Spy());
    if (i % 100 == 0) frames();
  }
  frames();

  const std::vector<Value> requests = chat_server().requests();
  ASSERT_EQ(requests.size(), ChatStandIn::kKeptRequests);
  EXPECT_EQ(requests.back()["message"]["content"]["data"], concat("message ", sent));
  const std::vector<Value> messages = chat_server().messages(session);
  ASSERT_EQ(messages.size(), ChatStandIn::kKeptMessages);
  EXPECT_EQ(messages.front()["content"]["data"], concat("message ", sent - ChatStandIn::kKeptMessages + 1));
  EXPECT_EQ(messages.back()["content"]["data"], concat("message ", sent));

  const Spy history;
  use<RoleChat>().get_msg(session, {}, history);
  frames();
  ASSERT_TRUE(history.only()[0].is_true()) << show(history.only());
  EXPECT_EQ(history.only()[1].size(), ChatStandIn::kKeptMessages);
}

}  // namespace
}  // namespace vuvodez::test
