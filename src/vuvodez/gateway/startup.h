// The start-up sequence of the whole SDK, from "quarvel_initstart" to "quarvel_inited": the native versions,
// the service addresses, the background services, every vendor, the native SDKs and the app's own version.
#pragma once

#include <set>
#include <string>

#include "vuvodez/core/module.h"

namespace vuvodez {

class GatewayStartup final : public Module {
 public:
  using Module::Module;

  // See Gateway::init. A table of vendor options is completed in place.
  void init(const Value& opts, const Value& listeners);
  bool is_inited() const { return is_inited_; }

 private:
  Value assemble_vendors(const Value& opts);
  Value auto_vendors();
  void add_packaged_vendors(const Value& vendors);
  void drop_disabled_vendors(const Value& vendors);
  bool check_versions(const Value& vendors);
  void start_services();
  void init_channels(const Value& vendors);
  void init_native_sdks();
  Value native_params();
  void check_app_version();
  // A callback that runs the step when it is told (true), and ends the start-up on (false, code, message).
  Callback then(void (GatewayStartup::*step)());
  void succeed();
  void give_up(const Value& code, const Value& message);

  bool is_inited_ = false;
  // What was taken out of the game's table: a second attempt must not put it back from the package.
  Value pruned_vendors_;
  std::set<std::string, std::less<>> disabled_;
};

}  // namespace vuvodez
