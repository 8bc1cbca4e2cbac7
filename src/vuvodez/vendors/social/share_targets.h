// The places that a game can share to and invite through, each with the vendor key that serves it.
#pragma once

#include <string_view>

namespace vuvodez {

// The vendor key of the OS's own share sheet.
inline constexpr std::string_view kSystemShareKey = "SYSTEM";

namespace SHARE_PLATFORM {
inline constexpr std::string_view system_share = "system_share";
inline constexpr std::string_view twitter_share_timeline = "twitter_share_timeline";
inline constexpr std::string_view instagram_share_story = "instagram_share_story";
inline constexpr std::string_view instagram_share_timeline = "instagram_share_timeline";
inline constexpr std::string_view wechat_share_messenger_v2 = "wechat_share_messenger_v2";
inline constexpr std::string_view wechat_share_timeline_v2 = "wechat_share_timeline_v2";
}  // namespace SHARE_PLATFORM

struct ShareTarget {
  std::string_view name;
  std::string_view vendor_key;
  bool needs_local_image = false;  // A single remote image is downloaded first.
};

inline constexpr ShareTarget kShareTargets[] = {
    {"facebook_share_timeline", "FB", true},
    {"facebook_share_messenger", "FB", true},
    {"wechat_share_messenger", "PELLIX"},
    {"wechat_share_timeline", "PELLIX"},
    {"qq_share_messenger", "PELLIX"},
    {"qq_share_qzone", "PELLIX"},
    {"sina_share_weibo", "PELLIX"},
    {SHARE_PLATFORM::twitter_share_timeline, "TWITTER_LOGIN", true},
    {"twitter_share_more", "TWITTER_LOGIN", true},
    {SHARE_PLATFORM::system_share, kSystemShareKey, true},
    {"line_share_messenger", "LINE", true},
    {SHARE_PLATFORM::instagram_share_story, "INSTAGRAM", true},
    {SHARE_PLATFORM::instagram_share_timeline, "INSTAGRAM", true},
    {"whatsapp_share", "WHATSAPP", true},
    {"zalo_share", "ZALO", true},
    {"kakaotalk_share_messenger", "KAKAOTALK"},
    {"wx_mini_program", "PELLIX"},
    {SHARE_PLATFORM::wechat_share_messenger_v2, kSystemShareKey, true},
    {SHARE_PLATFORM::wechat_share_timeline_v2, kSystemShareKey, true},
};

inline constexpr ShareTarget kGameRequestTarget{"facebook_invite_gamerequest", "FB"};

// A name that is neither a share target nor the invite target has no vendor key.
constexpr ShareTarget find_target(std::string_view name) {
  for (const ShareTarget& target : kShareTargets) {
    if (target.name == name) return target;
  }
  return name == kGameRequestTarget.name ? kGameRequestTarget : ShareTarget{};
}

// Whether the name is a member of SHARE_PLATFORM.
constexpr bool is_share_platform(std::string_view name) {
  return !find_target(name).name.empty() && name != kGameRequestTarget.name;
}

}  // namespace vuvodez
