// What happens to an app on a phone: links that open it, the background, the back key.
#pragma once

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class AppEventService final : public HostService {
 public:
  enum Code {
    kOpenUrl = 0,
    kStop = 1,
    kBackPress = 2,
    kConfigurationChange = 3,
    kNetworkChange = 10,
    kMuteChange = 11,
  };

  using HostService::HostService;
  void install() override;
  void on_restart() override { last_link_ = map(); }

  void send(int code, const Value& payload = map());
  // Opens the app through a link {url, type, data}, which the host also keeps as its last one.
  void open_link(const Value& link);

 private:
  Value last_link_ = map();
};

}  // namespace vuvodez::sandbox
