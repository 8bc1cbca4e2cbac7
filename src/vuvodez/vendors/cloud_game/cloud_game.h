// `vendors.cloud_game`, the vendor "CLOUD_GAME": the one road to the host's cloud-gaming client. On the phone
// it starts the cloud manager and drives the streaming client, which it initialises at the first start of a
// stream; inside the cloud instance it pauses the gateway's login, initialises the client at once and starts
// the cloud side of the manager. It also relays the gateway's login and payment steps and the download speed
// to the client, passes the cloud configuration through, watches the stream's quality, and offers the phone's
// input box, clipboard, store page, floater, tips and loading view.
//
// Speeds are kilobytes per second inside the SDK and kilobits per second at the client: every speed that
// crosses is multiplied or divided by 8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class CloudApi;

class CloudGameVendor final : public Vendor {
 public:
  static constexpr std::string_view kChannel = "CLOUD_GAME";

  struct NETWORK_QUALITY {
    static constexpr std::string_view NETWORK_QUALITY_KEY = "network_quality";
    static constexpr std::string_view PACKAGE_RTT = "package_rtt";
    static constexpr std::string_view PACKAGE_RTT_LEVEL = "package_rtt_level";
    static constexpr std::string_view LOSS_RATIO = "loss_ratio";
    static constexpr std::string_view LOSS_RATIO_LEVEL = "loss_ratio_level";
  };
  struct INFO_KEY {
    static constexpr std::string_view INFO_KEY_DOWNLOAD_SPEED_CONTROL = "info_key_download_speed_control";
  };
  struct INNER_ERR_CODE {
    static constexpr int INPUT_CANCELLED = 603;
  };
  struct LOGIN_EVENT {
    static constexpr std::string_view LOGIN_BEGIN = "LOGIN_BEGIN";
    static constexpr std::string_view LOGIN_END = "LOGIN_END";
    static constexpr std::string_view ACQUIRE_END = "ACQUIRE_END";
  };
  static constexpr size_t MAX_CLIP_TEXT_LEN = 4 * 1024;

  explicit CloudGameVendor(Sdk& sdk);

  // --- Start-up and the stream ---

  // cb(true) or cb(false, code, msg) once the mode's start-up has ended.
  void init(const VendorOptions& opt, const Callback& cb) override;
  // remote_config is a record of `get_remote_config`, or nil for a scheduled start. cb(true, ...) or
  // cb(false, code, msg, ...).
  void start_game(const Value& remote_config, Callback cb, const Value& ex_params = {});
  Value get_remote_config(const Value& start_mode, const Value& ip, const Value& port);
  // cb(succ, ...) with the client's answer.
  void stop_game(Callback cb);
  // The exit notice, the stop, and the end of the process 2 s after the stop's answer.
  void exit_game();
  void exit_cloud_game_app();
  // cb(true) at once.
  void close_cloud_game_view(const Value& params, Callback cb = {});
  // Starts the local game; a host whose native side is not ready yet is asked once more after it is.
  void start_game_activity(const Value& direct_start_game_activity = {});
  // cb(succ, ...) when the player acted on the switch-to-local entry.
  void show_start_game_activity_entrace(Callback cb = {});
  void resume_game();
  // cb(true) or cb(false, code, msg, failed msg_id).
  void send_msg(const Value& message, Callback cb, const Value& msg_id = {});
  void cloud_sync_call(std::string_view type, const Value& params = {});
  void set_cloud_info(const Value& key, const Value& value);
  // Writes the crash-report header of the run mode; nil leaves it as it was.
  void set_mobile_run_mode(const Value& mode);
  // "mobile", "cloud" or nil.
  Value get_cloud_mode();
  void set_relink();
  void set_cloud_game_visibility_change_listener(Callback listener) { visibility_listener_ = listener; }
  void set_get_current_download_speed_listener(Callback listener) { speed_request_listener_ = listener; }
  bool is_download_finished() const { return download_finished_; }

  // --- The cloud configuration, passed through from the cloud API ---

  void request_cloud_server_config(Callback cb);
  void request_cloud_static_config(Callback cb);
  void observer_cloud_static_config_refresh(Callback cb);
  Value get_cloud_static_config();
  Value get_server_config_data();
  Value get_cloud_server_config() { return get_server_config_data(); }
  Value get_config_game_res_info();
  Value get_current_play_config();
  Value get_cloud_env();
  // Kilobytes per second.
  double get_min_download_speed();

  // --- The stream's quality ---

  // The last quality record itself, or nil.
  Value get_network_quality() const { return last_quality_; }
  // cb(true, level) or cb(false, the level in force, or -1).
  void change_quality_level(const Value& level, Callback cb = {});
  void change_native_network_quality_visible(bool is_show);

  // --- The phone's services ---

  // cb(true, text) or cb(false, code, msg).
  void show_input_method(Callback cb, const Value& params = {});
  // cb(true) or cb(false, code, msg).
  void clip_plain_text(const Value& label, const Value& text, Callback cb = {});
  // cb(answer body) on success.
  void check_game_file_valid(const Value& params, Callback cb);
  void refresh_app_download_state(const Value& download_state);
  void pull_appstore_download_page(const Value& app_id);
  void set_install_page_state_change_listener(Callback listener) { install_page_listener_ = listener; }
  void init_floater_config(const Value& config);
  void show_floater(const Value& floater);
  void hide_floater();
  void show_floater_tips(const Value& message, const Value& color);
  void hide_floater_tips();
  void show_tips(const Value& message);
  void hide_tips();
  void show_loading();
  void hide_loading();

  void describe(Exports& exports) override;

 private:
  CloudApi& api();
  using Handler = void (CloudGameVendor::*)(const Value& body);

  bool is_cloud_side() const { return mode_ == "cloud"; }
  bool is_phone_side() const { return mode_ == "mobile"; }
  void check_init_cloud(Callback cb);
  void on_cloud_api_inited(Callback cb, Args answer);
  void register_events();
  void dispatch(const Value& type, const Value& body);
  void init_params_to_crash();
  void predisable_methods();
  void silent_exit_game();
  void end_process();
  void retry_game_activity(const Value& record);

  // The relays of the gateway's steps and of the download's speed.
  void subscribe_relays();
  void cast_login_event(std::string_view event, const Value& result = {});
  void on_login_begin(const Value& vendor_name);
  void on_login_end(const Value& succ, const Value& record);
  void on_acquire(const Value& user);
  void on_acquire_failed(const Value& record);
  void on_init_end(Args result);
  void on_download_state_changed(const Value& record);
  void on_limit_state_changed(const Value& state);

  // Event handlers.
  void on_remote_msg(const Value& body);
  void on_cg_error(const Value& body);
  void on_connect_setup(const Value& body);
  void on_speed_limit(const Value& body);
  void on_speed_request(const Value& body);
  void on_visibility(const Value& body);
  void on_cg_info(const Value& body);
  void on_network_quality(const Value& body);
  void on_native_stat(const Value& body);
  void on_activity_state(const Value& body);
  void on_script_closed(const Value& body);
  void on_back_key(const Value& body);
  void on_destroyed(const Value& body);
  void on_logged_only(const Value& body);

  std::optional<Handler> handler_of(std::string_view type) const;

  Value mode_;
  bool host_inited_ = false;
  bool events_registered_ = false;
  bool download_finished_ = false;
  bool relays_subscribed_ = false;
  Value last_quality_;
  Callback visibility_listener_;
  Callback speed_request_listener_;
  Callback install_page_listener_;
  int64_t last_speed_log_ = 0;
  int64_t last_info_stat_ = 0;
  std::optional<int64_t> last_prompt_;
};

}  // namespace vuvodez
