// Turns what happens to the app into topics. Links that open it are held back, and stored, until the gateway
// has initialised. A PC host sends none of these events.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace topic {
// ("url" or "universal_link", {url, type, data}), and then the link alone unless it is a universal one.
inline constexpr std::string_view URL_OPEN_V2 = "urlopen_v2";
inline constexpr std::string_view URL_OPEN = "urlopen";
// {type, isMute}
inline constexpr std::string_view AUDIO_MUTE_CHANGE = "audio_mute_change";
// Android only.
inline constexpr std::string_view BACK_PRESS = "backpress";
inline constexpr std::string_view ON_CONFIGURATION_CHANGE = "on_configuration_change";
}  // namespace topic

class AppEvents final : public Module {
 public:
  using Module::Module;
  void load() override;

  // The host's last link as a list of one; without it, copies of the links that came before initialisation.
  Value get_url_open_datas();
  Value get_last_openurl_data();

  void describe(Exports& exports) override;

 private:
  void on_event(const Value& code, const Value& payload);
  void on_gateway_inited();
  void on_link(const Value& link);
  void on_network_change(const Value& change);
  void publish_link(const Value& link);
  bool is_universal(const Value& link) const;

  bool gateway_inited_ = false;
  Value early_links_ = list();
};

}  // namespace vuvodez
