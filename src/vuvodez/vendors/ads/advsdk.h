// `vendors.advsdk`, the adapter "GOOGLEADS": the older road to rewarded ads. It creates an order at the ad
// server and hands it to the native ad SDK of the channel that each call names. It is no registry vendor:
// the game calls `adsInit` once before anything else. Only Android and iOS have native ads; elsewhere, and
// before `adsInit`, a load fails with AD_ERR_LOAD_FAIL and a status query gives {}.
#pragma once

#include <string_view>

#include "vuvodez/vendors/ads/ad_server.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

// `status`. The adapter makes -96 and -95 itself and acts on the pre-load statuses; the rest are the native
// SDK's.
namespace advsdk_status {
inline constexpr int AD_STATUS_ERR = -1;
inline constexpr int AD_STATUS_SHOWN = 1;
inline constexpr int AD_STATUS_CLICKED = 2;
inline constexpr int AD_STATUS_COMPLETED = 3;
inline constexpr int AD_STATUS_CLOSED = 4;
inline constexpr int AD_ERR_LOAD_FAIL = -99;
inline constexpr int AD_ERR_NOT_READY = -98;
inline constexpr int AD_ERR_LOAD_SHOW = -97;
inline constexpr int AD_ERR_C_ORDER_FAIL = -96;
inline constexpr int AD_ERR_NO_TOKEN = -95;
inline constexpr int AD_PRE_STATUS_NOT_LOAD = 1097;
inline constexpr int AD_PRE_STATUS_LOADING = 1098;
inline constexpr int AD_PRE_STATUS_HAS_LOADED = 1099;
inline constexpr int AD_PRE_STATUS_LOAD_FAIL = -1098;
inline constexpr int AD_PRE_STATUS_LOAD_ERR = -1099;
}  // namespace advsdk_status

class AdvSdk final : public Vendor {
 public:
  // The channel of the adapter's own pre-loads.
  static constexpr std::string_view kPreloadChannel = "GOOGLEADS";

  explicit AdvSdk(Sdk& sdk);

  // Binds the native operations and pre-loads the listed ads at each new player token.
  void adsInit();
  // (channel, params {id, preload}, cb): cb(true, body, chunk) or cb(false, code, body, chunk); may be
  // absent.
  void loadAd(std::string_view channel, const Value& params, Callback cb);
  // The native status record, or {}. A status that asks for it starts a pre-load on "GOOGLEADS".
  Value get_status(std::string_view channel, const Value& params);
  void query_list(Callback cb);

  void describe(Exports& exports) override;

 private:
  void preload();

  AdServer ad_server_{sdk()};
  bool has_native_ads_ = false;
  const Callback on_player_token_ = [this] { preload(); };
};

}  // namespace vuvodez
