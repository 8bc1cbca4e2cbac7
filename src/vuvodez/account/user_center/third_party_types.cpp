#include "vuvodez/account/user_center/third_party_types.h"

#include <array>

#include "vuvodez/core/exports.h"

namespace vuvodez {
namespace {

struct SignIn {
  std::string_view member;
  std::string_view type;
  std::string_view vendor;
};

constexpr std::array<SignIn, 16> kSignIns{{
    {"FACEBOOK", "facebook", "FB"},
    {"APPLE", "apple_game_center", "APPLE"},
    {"GOOGLE", "google", "GOOGLE"},
    {"GOOGLE_PLAY", "google_play", "GOOGLE_PLAY"},
    {"GUEST", "guest", "ULTO"},
    {"SKYREL", "skyrel", "SKYREL"},
    {"QR_LOGIN", "qr_login", "QR_LOGIN"},
    {"APPLE_LOGIN", "apple_login", "APPLE_LOGIN"},
    {"VUV_LOGIN", "vuv_login", "VUV_LOGIN"},
    {"HW_LOGIN", "hw_login", "HW_LOGIN"},
    {"TWITTER_LOGIN", "twitter_login", "TWITTER_LOGIN"},
    {"LINE", "line", "LINE"},
    {"QETA_LOGIN", "qeta_login", "QETA_LOGIN"},
    {"ST_LOGIN", "st_login", "ST_LOGIN"},
    {"PGA_LOGIN", "pga_login", "PGA_LOGIN"},
    {"DMM_LOGIN", "dmm_login", "DMM_LOGIN"},
}};

}  // namespace

std::optional<std::string_view> third_party_type_of(std::string_view vendor_name) {
  for (const SignIn& sign_in : kSignIns) {
    if (sign_in.vendor == vendor_name) return sign_in.type;
  }
  return std::nullopt;
}

std::optional<std::string_view> vendor_name_of(std::string_view third_party_type) {
  for (const SignIn& sign_in : kSignIns) {
    if (sign_in.type == third_party_type) return sign_in.vendor;
  }
  return std::nullopt;
}

void describe_third_party_types(Exports& exports) {
  const Value types = map({{"MOCK", "mock"}});  // A simulated account, behind which stands no vendor.
  const Value by_vendor = map(), by_type = map();
  for (const SignIn& sign_in : kSignIns) {
    types.set(sign_in.member, sign_in.type);
    by_vendor.set(sign_in.vendor, sign_in.type);
    by_type.set(sign_in.type, sign_in.vendor);
  }
  exports.constant("THIRD_PARTY_TYPES", types);
  exports.constant("VENDOR_NAME_MAP", by_vendor);
  exports.constant("THIRD_PARTY_TYPE_MAP", by_type);
}

}  // namespace vuvodez
