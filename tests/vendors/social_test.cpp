#include "vuvodez/vendors/social/social.h"

#include <optional>
#include <string>

#include "sandbox/backend/download_service.h"
#include "sandbox/host/channel_service.h"
#include "sandbox/host/channels/share_service.h"
#include "sandbox/host/device_service.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/file_service.h"
#include "tests/support/fixture.h"
#include "tests/support/game.h"
#include "tests/support/page.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/webview/web.h"

namespace vuvodez::test {
namespace {

class SocialTest : public SdkTest {
 protected:
  Social& social() { return use<Social>(); }
  Channel& channel(std::string_view name) { return host().service<ChannelService>().channel(name); }
  ShareService& sheet() { return host().service<ShareService>(); }
  Values share(std::string_view platform, const Value& param) {
    const Spy done;
    social().share(Value(platform), param, done);
    settle();
    return done.only();
  }
  // A file that exists on the device.
  std::string local_image() {
    const std::string path = concat(host().service<FileService>().files_dir(), "/shot.png");
    EXPECT_TRUE(sandbox::disk::write(sandbox::disk::local_path(os(), path), "png"));
    return path;
  }
  static Value one_image(std::string_view type, std::string_view data) {
    return map({{"message", "hi"}, {"media", list({map({{"type", type}, {"data", data}})})}});
  }
};
VUVODEZ_ON_EVERY_OS(SocialTest);
class MobileSocialTest : public SocialTest {};
VUVODEZ_ON_MOBILE(MobileSocialTest);

TEST_P(MobileSocialTest, ImagesInMemoryTravelAsOneChunk) {
  const Value param = parse(R"({"message":"hi","media":[
      {"type":"image_b64","data":"YWI="},
      {"type":"image_url","data":"https://cdn.example.com/a.png"}]})");
  param["media"].push(map({{"type", "image_data"}, {"data", std::string("\0\xffxyz", 5)}}));

  EXPECT_TRUE(share("wechat_share_messenger", param)[0].is_true());
  const ChannelCall sent = channel("PELLIX").calls("ASYNC_SHARE_TO_PLATFORM").at(0);
  EXPECT_EQ(sent.chunk.text(), std::string("ab\0\xffxyz", 7));
  EXPECT_EQ(show(sent.params["media"]), R"([{"data":{"index":0,"length":2},"type":"image_chunk"},)"
                                        R"({"data":"https://cdn.example.com/a.png","type":"image_url"},)"
                                        R"({"data":{"index":2,"length":5},"type":"image_chunk"}])");
  EXPECT_EQ(sent.params["platform"], "wechat_share_messenger");
  EXPECT_EQ(param["platform"], "wechat_share_messenger") << "the caller's record is changed in place";
}

TEST_P(MobileSocialTest, APagesTwoImagesReachTheSdkInOneChunk) {
  Game(world(), device()).configure();
  use<Web>().open_webview("https://m.example.com/share");
  settle();
  const Page::Answers answers = Page(*this).post(R"({"chl":"social","type":"wechat_share_timeline","params":{
      "media":[{"type":"image_b64","data":"YWI="},{"type":"image_b64","data":"Y2Rl"}]}})");
  settle();
  const ChannelCall sent = channel("PELLIX").calls("ASYNC_SHARE_TO_PLATFORM").at(0);
  EXPECT_EQ(sent.chunk.text(), "abcde");
  EXPECT_EQ(show(sent.params["media"]), R"([{"data":{"index":0,"length":2},"type":"image_chunk"},)"
                                        R"({"data":{"index":2,"length":3},"type":"image_chunk"}])");
  EXPECT_EQ(show(answers.all()), R"([{"code":0,"msg":"success"}])");
}

TEST_P(SocialTest, ASingleRemoteImageIsFetchedBeforeTheShare) {
  const std::string url = backend().service<DownloadService>().publish("a.png", "png bytes");
  const Values fetched = share("system_share", one_image("image_url", url));
  if (os() == Os::kWindows) {
    EXPECT_EQ(show(fetched), R"([false,0,""])") << "a PC saves only files";
    return;
  }
  EXPECT_TRUE(fetched[0].is_true()) << show(fetched);
  ASSERT_EQ(sheet().shares().size(), 1u);
  const Value local = sheet().shares().at(0);
  const Value path = os() == Os::kAndroid ? local["image_url"] : local["media"].at(0)["data"];
  EXPECT_TRUE(path.text_or("").ends_with("/a.png")) << show(local);
  EXPECT_NE(path, url);

  // An upper-case scheme is remote, but is not fetched.
  const Values upper = share("system_share", one_image("image_url", "HTTPS://cdn.example.com/a.png"));
  EXPECT_TRUE(upper[0].is_true());
  ASSERT_EQ(sheet().shares().size(), 2u);
  const Value shared = sheet().shares().at(1);
  EXPECT_EQ(os() == Os::kAndroid ? shared["image_url"] : shared["media"].at(0)["data"],
            "HTTPS://cdn.example.com/a.png");
}

TEST_P(SocialTest, LocalImagesAreCheckedOnAndroidOnly) {
  const std::string path = local_image();

  const Values missing = share("system_share", one_image("file_path", "file:///nowhere/shot.png"));
  if (os() == Os::kAndroid) {
    EXPECT_EQ(show(missing),
              concat("[false,", SHARE_ERROR_CODES::INVALID_PARAMETER, R"(,"local path file is not exist"])"));
    EXPECT_TRUE(sheet().shares().empty());
  } else {
    EXPECT_EQ(sheet().shares().size(), 1u);
  }

  EXPECT_TRUE(share("system_share", one_image("file_path", concat("file://", path)))[0].is_true());
  const Value saved = sheet().shares().back();
  EXPECT_EQ(os() == Os::kIos ? saved["media"].at(0)["data"] : saved["file_path"], concat("file://", path));
}

// A share or invite refused before anything is sent answers at a later tick, as a sent one does.
TEST_P(SocialTest, ARefusalBeforeAnythingIsSentAnswersAtALaterTick) {
  const std::string not_supported =
      concat("[false,", SHARE::CODE_PLATFORM_NOT_SUPPORT, R"(,"share platform not support"])");
  const std::string invalid = concat("[false,", SHARE_ERROR_CODES::INVALID_PARAMETER, ",");
  const struct {
    const char* call;
    const char* platform;
    Value param;
    std::optional<Os> only_on;
    std::string answer;
  } cases[] = {
      {"share", "system_share", one_image("file_path", "/nowhere/shot.png"), Os::kAndroid,
       invalid + R"("local path file is not exist"])"},
      {"share",
       "wechat_share_messenger",
       parse(R"({"media":[{"type":"image_data","data":{"a":1}}]})"),
       {},
       invalid + R"("image data is invalid"])"},
      {"share", "wechat_share_messenger", map({{"message", "hi"}}), Os::kWindows, not_supported},
      {"invite", "facebook_invite_gamerequest", map({{"title", "Play"}}), Os::kWindows, not_supported},
      // An adapter's own refusal: the app is not there.
      {"share", "whatsapp_share", map({{"message", "hi"}}), {}, not_supported},
  };
  for (const auto& c : cases) {
    if (c.only_on && c.only_on != os()) continue;
    SCOPED_TRACE(concat(c.call, ' ', c.platform));
    const Spy done;
    if (std::string_view(c.call) == "share") {
      social().share(Value(c.platform), c.param, done);
    } else {
      social().invite(c.platform, c.param, done);
    }
    EXPECT_EQ(done.count(), 0u) << "never inside the call";
    settle();
    EXPECT_EQ(show(done.only()), c.answer);
  }
}

TEST_P(SocialTest, TheSystemSheetsRefusal) {
  sheet().answer_with(parse(R"({"succ":false,"code":9,"message":"no app"})"));
  const Values refused = share("system_share", one_image("file_path", local_image()));
  EXPECT_EQ(show(refused), os() == Os::kWindows ? R"([false,9,""])" : R"([false,9,"no app"])");
}

TEST_P(MobileSocialTest, WeChatThroughTheSystemSheetIsAddressedAndAskedFor) {
  DeviceProfile& device = host().service<DeviceService>().profile();
  EXPECT_FALSE(social().is_support(Value("wechat_share_timeline_v2")).truthy());
  device.installed_apps.insert(os() == Os::kAndroid ? "com.tencent.mm" : "weixin://");
  EXPECT_TRUE(social().is_support(Value("wechat_share_timeline_v2")).is_true());
  EXPECT_TRUE(social().is_support_v2(Value("wechat_share_messenger_v2")));

  share("wechat_share_timeline_v2", one_image("file_path", local_image()));
  const Value shared = sheet().shares().at(0);
  if (os() == Os::kAndroid) {
    EXPECT_EQ(shared["package_name"], "com.tencent.mm");
    EXPECT_EQ(shared["package_activity_name"], "com.tencent.mm.ui.tools.ShareToTimeLineUI");
  } else {
    EXPECT_EQ(show(shared["ios_white_list"]), R"(["com.tencent.xin.sharetimeline"])");
  }
}

TEST_P(MobileSocialTest, AvailabilityComesAsABooleanOrARecord) {
  channel("KAKAOTALK").on("SYNC_IS_PLATFORM_SUPPORT", [](const ChannelCall&) {
    return parse(R"({"support":{"has_installed":true,"has_share_infos":false}})");
  });
  struct Case {
    std::string_view platform;
    std::string answer;
    bool full;
  } cases[] = {
      {"kakaotalk_share_messenger", R"({"has_installed":true,"has_share_infos":false})", false},
      {"wechat_share_messenger", R"({"has_installed":true,"has_share_infos":true})", true},
      {"facebook_share_timeline", "true", true},
      {"no_such_target", "false", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(social().is_support(Value(c.platform))), c.answer) << c.platform;
    EXPECT_EQ(social().is_support_v2(Value(c.platform)), c.full) << c.platform;
  }
}

TEST_P(MobileSocialTest, InvitesAndTheGameRequestThatOpensTheApp) {
  const Spy invited;
  social().invite("facebook_invite_gamerequest", map({{"title", "Play"}, {"data", "room 7"}}), invited);
  settle();
  EXPECT_TRUE(invited.only()[0].is_true());
  EXPECT_EQ(channel("FB").calls("ASYNC_INVITE_TO_PLATFORM").at(0).params["platform"],
            "facebook_invite_gamerequest");

  channel("FB").on_async("ASYNC_INVITE_TO_PLATFORM", [](const ChannelCall&, const ChannelReply& reply) {
    reply(1, map({{"error_code", 5}, {"error_msg", "no friends"}}));
  });
  invited.clear();
  social().invite("facebook_invite_gamerequest", map(), invited);
  settle();
  EXPECT_EQ(show(invited.only()), R"([false,5,"no friends"])");

  const Spy first, second;
  social().register_pullup_listener(first);
  social().register_pullup_listener(second);
  social().register_pullup_listener({});
  channel("FB").report_event("EVT_OTHER", map());
  channel("FB").report_event("EVT_FACEBOOK_GAMEREQUEST_PULLUP", map({{"room", 7}}));
  settle();
  EXPECT_EQ(first.count(), 0u);
  EXPECT_EQ(show(second.only()), R"([{"data":{"room":7},"pullup_platform":"facebook_invite_gamerequest"}])");
}

}  // namespace
}  // namespace vuvodez::test
