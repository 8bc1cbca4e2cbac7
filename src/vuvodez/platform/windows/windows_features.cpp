#include "vuvodez/core/error.h"
#include "vuvodez/core/json.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/device_dialects.h"
#include "vuvodez/platform/device_features.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#win";
constexpr std::string_view kAdTokenFile = "vuvodez_pc_ad.ini";
constexpr int kNoStore = -1;

class WindowsFeatures final : public DeviceFeatures {
 public:
  using DeviceFeatures::DeviceFeatures;

  void app_reviews(Callback cb) override {
    constexpr std::string_view kNotSupported = "rate_app is not supported in Windows";
    use<Log>().debug(kTag, kNotSupported);
    use<HostCalls>().answer_later(cb, {map({{"succ", false}, {"code", kNoStore}, {"msg", kNotSupported}})});
  }
  void comment_app(const Value& app_id) override {
    use<Log>().debug(kTag, "comment_app is not supported in Windows");
  }
  void get_pre_order_items(Callback cb) override { refuse_pre_order(cb, "windows"); }

  Value kill_app() override { fail("kill_app 需要实现"); }
  bool switch_to_game() override { return use<HostCalls>().sync_call("switch_to_game") == Value(1); }

  Value get_pc_ad_token() override;
  void set_pc_ad_token(const Value& token) override;

 private:
  void store_in_album(Value path, bool need_delete, Callback cb) override {
    refuse_album(cb, "保存失败，不支持windows");
  }

  Value ad_token_;
};

Value WindowsFeatures::get_pc_ad_token() {
  if (ad_token_.is_nil())
    ad_token_ = json::decode(use<FileSystem>().readfile(kAdTokenFile).value_or(""))["pcAdToken"];
  return ad_token_;
}

// The package record and the statistics environment may have been built before the token came.
void WindowsFeatures::set_pc_ad_token(const Value& token) {
  if (!token.has_text()) return;
  ad_token_ = token;
  use<PackageInfo>().amend_if_built("pc_ad_token", token);
  use<Stat>().reset_env_info();
}

}  // namespace

std::unique_ptr<DeviceFeatures> make_windows_features(Sdk& sdk) {
  return std::make_unique<WindowsFeatures>(sdk);
}

}  // namespace vuvodez
