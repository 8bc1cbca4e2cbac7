#include "vuvodez/runtime/topics.h"

#include "tests/support/fixture.h"

namespace vuvodez::test {
namespace {

class TopicsTest : public SdkTestOn<Os::kAndroid> {
 protected:
  Callback note(char mark) {
    return [this, mark] { order_ += mark; };
  }

  Topics& topics_ = use<Topics>();
  std::string order_;
};

TEST_F(TopicsTest, AFailingHandlerStopsNeitherTheOthersNorThePublisher) {
  topics_.subscribe("t", [] { fail("broken"); });
  const Spy spy = listen("t");
  topics_.subscribe("t", spy);
  call("vuvodez_topic", "publish", {"t", 1, {}, 3});
  EXPECT_EQ(show(spy.only()), "[1,null,3]");
  EXPECT_EQ(logged("[l]base#topicerror topic t: broken"), 1);
}

TEST_F(TopicsTest, APublicationSeesAdditionsButNotRemovals) {
  const Callback b = note('b'), added = note('c'), late = note('d');
  topics_.subscribe("t", [&] {
    topics_.subscribe("t", added);
    topics_.unsubscribe("t", b);
    topics_.subscribe("t", late);
  });
  topics_.subscribe("t", b);
  topics_.publish("t");
  EXPECT_EQ(order_, "bc");
  topics_.publish("t");
  EXPECT_EQ(order_, "bccd");
}

TEST_F(TopicsTest, AOneShotHandlerRunsOnceEvenInNestedPublications) {
  topics_.subscribe_once("t", [this] { topics_.publish("t"); });
  topics_.subscribe_once("t", note('a'));
  topics_.unsubscribe("t", topics_.subscribe_once("t", note('x')));
  topics_.publish("t");
  topics_.publish("t");
  EXPECT_EQ(order_, "a");
}

// A publication that no handler hears is built only for a hook on the publications, which still sees it.
TEST_F(TopicsTest, AHookOnPublicationsSeesTopicsThatNoHandlerHears) {
  EXPECT_FALSE(topics_.is_heard("unheard"));
  topics_.publish("unheard", "lost");
  const Value seen = list();
  topics_.publish_args.wrap([seen](Args args) {
    for (const Value& value : args.from(1)) seen.push(value);
    args[0].callback().apply(args.from(1));
  });
  EXPECT_TRUE(topics_.is_heard("unheard"));
  topics_.publish("unheard", "kept", 2);
  EXPECT_EQ(show(seen), R"(["unheard","kept",2])");
}

TEST_F(TopicsTest, ATopicIsHeardWhileItHasAHandler) {
  const Callback handler = note('a');
  topics_.subscribe("t", handler);
  EXPECT_TRUE(topics_.is_heard("t"));
  topics_.unsubscribe("t", handler);
  EXPECT_FALSE(topics_.is_heard("t"));
  topics_.publish("t");
  EXPECT_EQ(order_, "");
}

}  // namespace
}  // namespace vuvodez::test
