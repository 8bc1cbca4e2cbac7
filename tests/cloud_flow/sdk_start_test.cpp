// The self-starting micro-client starts the SDK in the place of the game.
#include "tests/cloud_game/cloud_fixture.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_manager.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez::test {
namespace {

class SdkStartTest : public SdkTest {
 protected:
  // The two ids and the two product codes differ, so a test can read from the result which pair
  // was taken: 7 with demo, or 70 with demo_review.
  SdkStartTest() {
    package_cloud_vendor(*this, map({{"cloud_game_mode", "mobile"},
                                     {"game_product_id", "demo"},
                                     {"cloud_game_id", 7},
                                     {"cloud_game_id_apple", 70},
                                     {"game_product_id_apple", "demo_review"}}));
  }
  // What the micro-client has done before the connection asks for the SDK.
  void prepare() {
    use<Init>().config();
    use<CloudConfig>().init_config({});
    // This flag is what lets init_sdk start anything. Without it the callback still hears true but
    // the gateway stays down, as WithoutSelfStartNothingStarts shows.
    use<CloudConfig>().SelfStart = true;
  }
  // The questions for the cloud namespace alone, the review check's.
  size_t review_checks() {
    size_t count = 0;
    for (const Request& request : backend().requests(ConfigCenterService::kRoute)) {
      const Value names = request.json()["data"]["namespaceList"];
      // A request that asks for the cloud namespace together with others does not count, hence the
      // size check before the first name is compared.
      count += names.size() == 1 && names.at(0)["namespace"] == "mivo_cloud_game";
    }
    return count;
  }
};
VUVODEZ_ON_MOBILE(SdkStartTest);

TEST_P(SdkStartTest, TheSdkStartsByItselfAndOnlyTheFirstResultIsHeard) {
  prepare();
  const Spy inited;
  use<ProductAdapter>().init_sdk(inited);
  settle();
  EXPECT_EQ(show(inited.only()), "[true]");
  // Only iOS asks whether the build is under store review first.
  EXPECT_EQ(review_checks(), os() == Os::kIos ? 1u : 0u);
  // A late and contrary result: the listener behind init_sdk must be gone after the first INITED,
  // or the count would become 2.
  use<Topics>().publish(topic::quarvel::INITED, false, 5, "again");
  settle();
  EXPECT_EQ(inited.count(), 1u);
}

TEST_P(SdkStartTest, WithoutSelfStartNothingStarts) {
  use<Init>().config();
  use<CloudConfig>().init_config({});
  const Spy inited;
  use<ProductAdapter>().init_sdk(inited);
  settle();
  // True tells the caller here that it may go on, not that the SDK is up, so the gateway is asked
  // as well.
  EXPECT_EQ(show(inited.only()), "[true]");
  EXPECT_FALSE(use<Gateway>().is_inited());
}

class IosSdkStartTest : public SdkStartTest {};
VUVODEZ_ON(IosSdkStartTest, Os::kIos);

TEST_P(IosSdkStartTest, UnderStoreReviewTheReviewProductStartsAndOtherwiseTheOwnOne) {
  for (const bool review : {false, true}) {
    publish_static_config(*this, map({{"cloud_sdk_config", map({{"is_apple_review", review}})}}));
    prepare();
    const Spy inited;
    use<ProductAdapter>().init_sdk(inited);
    settle();
    EXPECT_EQ(show(inited.only()), "[true]") << review;
    EXPECT_EQ(use<Config>().get_config(config_key::PRODUCT), review ? "demo_review" : "demo") << review;
    EXPECT_EQ(use<CloudConfig>().CloudGameId, review ? 70 : 7) << review;
    // The second pass needs a new process, since the product and id chosen in the first would
    // otherwise still stand.
    restart();
  }
}

// An empty review product code is no product code: the addresses keep the product the build has.
TEST_P(IosSdkStartTest, UnderStoreReviewWithoutAReviewProductTheOwnOneStays) {
  publish_static_config(*this, map({{"cloud_sdk_config", map({{"is_apple_review", true}})}}));
  prepare();
  // Emptied after prepare, because init_config takes the code from the meta. The id 70 is still
  // packaged, yet 7 is kept: without a review product the id does not change either.
  use<CloudConfig>().ProductIdAppleReview = "";
  const Spy inited;
  use<ProductAdapter>().init_sdk(inited);
  settle();
  EXPECT_EQ(show(inited.only()), "[true]");
  EXPECT_EQ(use<Config>().get_config(config_key::PRODUCT), "demo");
  EXPECT_EQ(use<CloudConfig>().CloudGameId, 7);
}

TEST_P(IosSdkStartTest, AnUnreachableCentreEndsTheStartUpAndALaterOneHearsOnlyItsOwnResult) {
  prepare();
  backend().script(ConfigCenterService::kRoute, Response::failure(503), 10);
  const Spy failed;
  use<ProductAdapter>().init_sdk(failed);
  settle();
  ASSERT_EQ(failed.count(), 1u);
  EXPECT_FALSE(failed.only()[0].truthy());
  EXPECT_FALSE(use<Gateway>().is_inited());

  // The scripted failures must go before the second attempt, which is to reach a centre that
  // answers.
  backend().clear_scripts();
  const Spy inited;
  use<ProductAdapter>().init_sdk(inited);
  settle();
  EXPECT_EQ(show(inited.only()), "[true]");
  // A listener left over from the failed start would also hear the second start's success and
  // raise this count to 2.
  EXPECT_EQ(failed.count(), 1u);
}

}  // namespace
}  // namespace vuvodez::test
