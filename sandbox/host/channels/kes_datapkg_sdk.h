// The carrier's number-authentication and data-package SDK behind the channel "KES_DATA_PKG". The carrier
// is named by its code on Android and by its Chinese name on iOS. A token names the number it authenticates
// ("token-for-" and the mask), so that the free-data service can check it against the mask.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class KesDataPkgSdk final : public HostService {
 public:
  using HostService::HostService;
  void install() override;

  // "CTCC", "CUCC", "CMCC", or any other text such as "unknown"; none without a SIM.
  std::optional<std::string> carrier;
  // No mask makes "ASYNC_GET_PHONE_MASK" answer a success without one.
  std::optional<std::string> mask = "189****0001";
  std::string protocol_name = "天翼账号服务条款";
  std::string protocol_url = "https://agreement.carrier.example.com/terms";
  // A code other than 0 fails the call with it.
  int mask_failure = 0;
  int token_failure = 0;
  int exchange_failure = 0;
  // Nothing makes "ASYNC_GET_TOKEN" answer a success without a token.
  std::optional<std::string> token_number;  // The number behind the token; the mask when absent.
  bool token_missing = false;
  // The zero-rated host of each host: "zr-" and the host.
  std::string zero_rated_prefix = "zr-";
  // The parameters of "SYNC_INIT_CONFIG" and "ASYNC_EXCHANGE_CDN_HOST", in order.
  std::vector<Value> configs, exchanges;
};

}  // namespace vuvodez::sandbox
