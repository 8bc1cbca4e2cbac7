// `protocal.vuvodez_qk_protocal`: the client of the home-market platform's services. It wraps a caller's data
// in the platform's envelope and sends it to the server that answers that api in the current environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/callback.h"
#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

class QkProtocol final : public Module {
 public:
  struct SERVICE {
    static constexpr std::string_view CLOUD_RES_LOCK = "cloud.resource.lock";
    static constexpr std::string_view KES_CLOUD_RES_LOCK = "cloud.kescloud.resource.lock";
    static constexpr std::string_view CLOUD_CONFIG = "cloud.config.check";
    static constexpr std::string_view ACCOUNT_LOGIN = "account.login";
    static constexpr std::string_view LOG = "log.collect.mivosdklog";
    static constexpr std::string_view GAME_COMMUNITY_INFO = "game.community.info";
    static constexpr std::string_view CLOUD_MSG_CHECK = "cloud.msg.check";
    static constexpr std::string_view FREE_DATA_PKG_CHECK = "cloud.freeMobileData.check";
    static constexpr std::string_view FREE_DATA_PKG_RECEIVE = "cloud.freeMobileData.receive";
    static constexpr std::string_view FREE_DATA_PKG_RESULT = "cloud.freeMobileData.receive.check";
    static constexpr std::string_view GET_LOGIN_USER_INFO = "cddp.get.login.userinfo";
  };
  // The platform's state code of success: the number, never its text.
  static constexpr int kSuccess = 2000000;

  using Module::Module;

  // cb(true, data) or cb(false, code, message), once. A text `src` goes into the client record and a text
  // `use_scene` into the query. An api that is not listed fails at once.
  void post(std::string_view api, const Value& params, Callback cb, const Value& src = {},
            const Value& use_scene = {});

  // For every later request, in place of the SDK's environment. Any name but "release" and "pre_release"
  // selects the debug servers.
  void set_env(const Value& env) { env_ = env; }

  // An identifier that outlives the process. Requests do not carry it.
  void set_si(const Value& si);
  Value get_si();

  void describe(Exports& exports) override;

 private:
  std::optional<std::string> url_of(std::string_view api, const Value& use_scene);
  Value client_record(const Value& params, const Value& src) const;
  Value extension_record(const Value& pkg_info) const;
  void answer(const std::string& url, const Value& response, const Callback& cb) const;

  Value env_;
  Value si_;
  LazyKeyStore stored_si_{sdk(), "si"};
};

// `protocal.qk_api`: what the game asks the platform directly.
class QkApi final : public Module {
 public:
  using Module::Module;

  // The game community of a scene; answers like `post`.
  void get_community_info(const Value& scene, Callback cb);

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
