// `vendors.predownload`, the vendor "PREDOWNLOAD": hands a reservation package over to the game's activity,
// and in a later instance of the same app that found the player's confirmation marks the run as a finished
// pre-download.
#pragma once

#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class PredownloadVendor final : public Vendor {
 public:
  explicit PredownloadVendor(Sdk& sdk);

  // Never fails; a second call does nothing and answers nothing.
  void init(const VendorOptions& opt, const Callback& cb) override;
  void start_game_activity(const Value& direct_start_game_activity = {});

  void describe(Exports& exports) override;

 private:
  bool initialised_ = false;
  bool is_quarvel_inited_ = false;
};

}  // namespace vuvodez
