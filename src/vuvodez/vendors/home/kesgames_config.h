// `vendors.kesgames_config`: what the package says about the home-market platform: the platform channel it
// was built for, whether that is the publishing label's own channel, the label's account brand, and the
// version of the platform's channel SDK. The answers about the package are fixed at their first call.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class KesgamesConfig final : public Module {
 public:
  struct CONSTANTS {
    static constexpr std::string_view ZUVOZE_CHANNEL = "KESGAMES";
    static constexpr std::string_view CHANNEL = "KESGAMES";
    static constexpr std::string_view OV_CHANNEL_ID = "998233";
    static constexpr std::string_view BRAND_OV_BAIPAI = "baipai";
    static constexpr std::string_view PLUGIN_NAME_WHITE_BRAND = "KESGAMES_WHITE_BRAND";
  };

  using Module::Module;

  // The platform's channel id of the package, or "".
  std::string channel_id();
  // Whether the package is for the publishing label's own channel.
  bool is_for_orvani() { return channel_id() == CONSTANTS::OV_CHANNEL_ID; }
  // The brand of the label's account service, "baipai" for a white-brand build, or "".
  std::string get_orvani_brand();
  bool is_orvani_baipai() { return get_orvani_brand() == CONSTANTS::BRAND_OV_BAIPAI; }
  // The base of the configuration centre for the label's channel, or "".
  std::string get_config_center_base_url();
  // The version that the channel SDK reports now, or "".
  std::string get_ft_version();

  void describe(Exports& exports) override;

 private:
  Value package_meta();
  // Whether the package meta file has an entry of exactly that name.
  bool has_vendor_entry(std::string_view name);
  bool has_account_service();

  std::optional<std::string> channel_id_;
  std::optional<std::string> brand_;
  std::optional<std::string> config_center_base_url_;
};

}  // namespace vuvodez
