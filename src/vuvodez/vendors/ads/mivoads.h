// `vendors.mivoads`, the vendor "MIVOADS": rewarded videos and banners that the maker's ad server assigns to
// the player, played by the native ad SDKs behind the one channel "MIVOADS". Each view has an order at the ad
// server; a video watched to the end is reported there before the game hears of its success.
//
// Callbacks get cb(true, body, chunk) or cb(false, code, body, chunk) as the native side answers; failures
// of the vendor's own carry {err_code, err_msg} and no chunk. Windows has no native ads: there every load,
// show and close fails with AD_LOAD_ERR, AD_SHOW_ERR or AD_CLOSE_FAIL.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "vuvodez/vendors/ads/ad_server.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

// `status` of the vendor. The negative codes are the vendor's own, the others the native SDK's.
namespace mivoads_status {
inline constexpr int AD_ERR_C_ORDER_FAIL = -99;
inline constexpr int AD_ERR_NO_TOKEN = -98;
inline constexpr int AD_ERR_C_AD_SERVICE_FAIL = -97;
inline constexpr int AD_ERR_C_UNSUPPORT_TYPE = -96;
inline constexpr int AD_INIT_SUCC = 10300;
inline constexpr int AD_INIT_FAIL = 10301;
inline constexpr int AD_SHOW_ERR = 10200;
inline constexpr int AD_SHOW_FAIL = 10201;
inline constexpr int AD_SHOW_CLOSE = 10202;
inline constexpr int AD_SHOW_COMPLETED = 10203;
inline constexpr int AD_CLOSE_FAIL = 10204;
inline constexpr int AD_SHOW_START = 10205;
inline constexpr int AD_SHOW_CLICK = 10206;
inline constexpr int AD_LOAD_ERR = 10100;
inline constexpr int AD_LOAD_LOADING = 10101;
inline constexpr int AD_LOAD_FAIL = 10102;
inline constexpr int AD_LOAD_SUCC = 10103;
inline constexpr int AD_STATUS_ERR = 10000;
inline constexpr int AD_STATUS_NOT_EXISTS = 10001;
inline constexpr int AD_STATUS_NOT_LOAD = 10002;
inline constexpr int AD_STATUS_LOADING = 10003;
inline constexpr int AD_STATUS_READY = 10004;
inline constexpr int AD_STATUS_SHOWING = 10005;
inline constexpr int AD_STATUS_FINISHED = 10006;
}  // namespace mivoads_status

class MivoAds final : public Vendor {
 public:
  explicit MivoAds(Sdk& sdk);

  // Never fails.
  void init(const VendorOptions& opt, const Callback& cb) override;

  // (params {id, type: "video" when absent, or "banner"}, cb). Needs a player token; cb may be absent.
  void load_ad(const Value& params, Callback cb);
  // (params {id, ...}, cb). A completed video answers once the ad server has settled its order.
  void show_ad(const Value& params, Callback cb);
  // The native status record, or {}.
  Value get_status(const Value& params);
  // Only banners close.
  void close_ad(const Value& params, Callback cb);
  // The ads that the ad server lists for the player: cb(true, list) or cb(false, {}).
  void query_list(Callback cb);

  // Steps of `init`.
  void initAd();
  void fill_support_ad_types();
  bool is_support_init();

  void describe(Exports& exports) override;

 private:
  struct Load;

  void order_video(const std::shared_ptr<Load>& load);
  void fetch_banner_service(const std::shared_ptr<Load>& load);
  void load_native(const std::shared_ptr<Load>& load, const Value& record);
  void fail_load(const std::shared_ptr<Load>& load, int code, const Value& body_code, std::string_view msg,
                 std::string_view event = {});
  void preload();
  void logout_channel();
  // The native call, or cb(false, code, {err_code, err_msg}) where there are no native ads.
  void send(std::string_view command, const Value& record, int unavailable_code, Callback cb);
  void commit(std::string_view event, const Value& record, bool is_priority_high = false);

  AdServer ad_server_{sdk()};
  bool has_native_ads_ = false;
  Value support_ad_types_ = map({{"video", 1}});
  // Ad id as text to the type of its last successful load.
  std::map<std::string, std::string, std::less<>> load_succ_result_;
  const Callback on_online_ = [this] { preload(); };
  const Callback on_offline_ = [this] { logout_channel(); };
};

}  // namespace vuvodez
