// `native.core.init`: the one call that configures and starts the SDK for a native game. The host bridge
// loads this module before every call it dispatches, so loading it only loads what the native API stands on.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class NativeInit final : public Module {
 public:
  // The components that a native game switches on, by bit. Higher bits are ignored.
  enum Features : int64_t {
    SUPPORT_LOGIN_TO_PLATFORM = 1,
    SUPPORT_ANNOUNCEMENT = 2,
    SUPPORT_FRIEND = 4,
    SUPPORT_CHAT = 8,
    SUPPORT_SENSITIVE = 16,
    SUPPORT_PUSH = 32,
    SUPPORT_AGE = 64,
    SUPPORT_FAVOR = 128,
    SUPPORT_BADGE = 256,
  };

  using Module::Module;

  // Loads the modules that the native API stands on.
  void load() override;

  // Configures the SDK from `params`, registers the gateway with `listeners` and the components of
  // `params.features`, and initialises. cb(true, 200) or cb(false, -1, "初始化失败") at every publication of
  // the gateway's result. Errors on missing parameters or listeners.
  void init(const Value& params, const Value& listeners, Callback cb);
  // A copy of the vendor option table of the last `init`; an empty map before it.
  Value get_opts() const;

  void describe(Exports& exports) override;

 private:
  void configure_windows_alert(const Value& params, const Value& listeners);
  Value complete_vendor_options(const Value& sdk_list);
  void drop_disabled_vendors();
  void register_features(int64_t features);
  void start_chat(const Value& handlers);
  void tick_chat();

  Value vendor_options_ = map();
  Value module_listeners_ = map();
};

}  // namespace vuvodez
