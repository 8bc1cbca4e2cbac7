// `cloud_manager`: knows on which end of cloud play this SDK runs. `init_mode` decides it once: inside the
// cloud instance it starts the forwarding of calls to the phone; on the phone it starts the cloud state
// manager. Around that it routes: connections to the state manager, messages and remote calls to the active
// remote-call logic, streaming errors to the state manager and the cloud UI, and play, stop and exit to the
// cloud adapter. It also keeps the phone's run mode in the three places that report it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class CloudMsg;
class ProductAdapter;

class CloudManager final : public Module {
 public:
  struct CLOUD_MODE {
    static constexpr std::string_view MODE_CLOUD = "cloud";
    static constexpr std::string_view MODE_MOBILE = "mobile";
    static constexpr std::string_view MODE_UNKNOWN = "unknown";
  };

  using Module::Module;

  // cb({result, code, msg, body}); code 200 on success. Runs once; a later call reports success at once.
  void init_mode(const Value& params, Callback cb = {});
  // The phone's remote-call logic, once the product's SDK has started.
  void init_local_logic();
  // Nil clears the run mode.
  void set_mobile_run_mode(const Value& mode);
  Value get_mobile_run_mode();
  // A weak-network notice of the stream.
  void cloud_network_quality_low();
  // One of CLOUD_MODE.
  std::string get_cloud_mode();
  // Whether the cloud layer handles a streaming error itself.
  static bool need_intercept_error(const Value& error_code);

  // --- Routing ---

  // cb(succ, ...) with every result.
  void connect_with_remote_game(const Value& params, Callback cb);
  void stop_connect_with_remote_game(Callback cb = {});
  // Dropped without a logic.
  void receive_data(const Value& json);
  // Refused with a warning without a logic.
  void invoke_remote(Callback error_handle, std::string_view module, std::string_view func,
                     const Value& params);
  void on_cg_error(const Value& err_code, const Value& err_msg = {});
  void start_cloud_game(Callback cb, const Value& ex_params = {});
  void stop_game(Callback cb = {});
  void run_local_game();
  void start_installed_local_game();
  void open_full_download();
  void close_cloud_game_view(const Value& params, Callback cb);
  void exit_app();
  void exit_cloud_game_app();
  void cloud_view_not_visible();
  Value get_server_config_data();
  // An empty record when there is none.
  Value get_play_config();
  bool is_mobile_network();
  bool is_network_available();
  // Null before `init_mode` and on the cloud side.
  ProductAdapter* get_product() const { return product_; }
  void notify_remote_local_device_info();
  void register_cloud_state_change_listener(Callback cb);
  void disable_download();
  // The product adapter's SDK start-up: cb(succ, code, msg).
  void init_sdk(Callback cb);

  void describe(Exports& exports) override;

 private:
  enum class Logic { kNone, kRemote, kLocal };

  CloudMsg* message_channel();
  void publish_cloud_game_info();

  ProductAdapter* product_ = nullptr;
  Logic logic_ = Logic::kNone;
  Value cloud_game_info_ = map();
  std::optional<std::string> cloud_mode_;
  bool initialised_ = false;
  bool bluetooth_tip_shown_ = false;
};

// `product_adapter`: what the product differs in by OS: the micro-client's SDK start-up and the downloader
// of the full game resources.
class ProductAdapter final : public Module {
 public:
  using Module::Module;
  void load() override;

  // cb(true) at once, unless the app starts cloud play by itself: then the SDK's start-up runs with cb and
  // the further arguments.
  void init_sdk(Callback cb, Args further = {});
  // The downloader module by its path: "cloud_game.asset_download_default" on Android,
  // "cloud_game.asset_download_odr" on iOS, nothing elsewhere.
  const std::optional<std::string>& asset_download() const { return asset_download_; }

  void describe(Exports& exports) override;

 private:
  std::optional<std::string> asset_download_;
};

}  // namespace vuvodez
