// `user_center.usercenter_protocal`: the one writer of requests to the account centre, the edge service and
// the home-market payment service. Every callback is answered exactly once, as `envelope::answer` tells.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class UserCenterProtocol final : public Module {
 public:
  struct SERVICE {
    static constexpr std::string_view BIND = "account.thirdParty.bind";
    static constexpr std::string_view BIND_LIST = "account.thirdParty.list";
    static constexpr std::string_view LOGIN = "account.thirdParty.login";
    static constexpr std::string_view CONFIG_CHECK = "system.config.check";
    static constexpr std::string_view SYS_DEVICE_INIT = "system.device.init";
    static constexpr std::string_view VERSION_UPDATE_CHECK = "resource.game.check";
    static constexpr std::string_view GET_USER_IP_INFO = "resolve.userIp.info";
    static constexpr std::string_view SDK_RES_CHECK = "sdk.res.check";
    static constexpr std::string_view GUEST_LOGIN = "guest.guestLogin";
    static constexpr std::string_view CLOUD_RES_LOCK = "cloud.resource.lock";
    static constexpr std::string_view CLOUD_CONFIG = "cloud.config.check";
    static constexpr std::string_view CLOUD_CHECK = "cloud.msg.check";
    static constexpr std::string_view RESERVER_CHECK = "reserve.check";
    static constexpr std::string_view GWPC_ORDER_CREATE = "gwpc.order.create";
    static constexpr std::string_view HEART_BEAT = "msg.mivo.check";
    static constexpr std::string_view TOKEN_EXCHANGE = "token.mivo.exchange";
    static constexpr std::string_view GAME_DISPLAY_INFOS = "game.display.info";
    static constexpr std::string_view REFRESH_TOKEN = "account.refresh.token";
    static constexpr std::string_view ST_LOGIN = "account.loginWithServiceTicket";
  };
  struct SERVICE_TYPE {
    static constexpr std::string_view ACCOUNT_CENTER = "account";
    static constexpr std::string_view EDGE_CENTER = "edge";
    static constexpr std::string_view QK_PAY = "qkpay";
  };
  using Text = std::optional<std::string_view>;

  using Module::Module;

  // The session id that later requests carry; none is the empty text.
  void set_si(Text si);
  // No base clears the type's. An empty type is refused with a warning.
  void set_url_base_with_type(Text service_type, Text url_base);

  // To the base of the api's service type; without one, to the account centre's fallback site.
  void post(Text api, const Value& params, Callback cb);
  // To the URL as it is. The api may be empty; `log_config` is the HTTP client's.
  void post_to(std::string_view url, Text api, const Value& params, Callback cb,
               const Value& log_config = {});

  void describe(Exports& exports) override;

 private:
  std::string url_of(std::string_view api) const;
  Value client_block(std::string_view api, const Value& pkg_info) const;
  Value headers(const Value& pkg_info) const;

  std::string si_;
  std::map<std::string, std::string, std::less<>> url_bases_;
};

}  // namespace vuvodez
