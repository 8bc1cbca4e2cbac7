// `base_cloud_game_api`: the one road to the host's cloud-gaming client, the vendor "CLOUD_GAME".
//
// It initialises the streaming SDK, obtains a cloud resource (a lock granted by the cloud service, or a
// direct address for testing), starts and stops the stream, and sends remote-call texts to the other end. It
// also owns the two configuration sources of cloud play: the server config ("cloud.config.check") and the
// cloud static configuration (the configuration-centre namespace). Two variants complete it: the public cloud
// and the game platform. There is one per Sdk; `CloudApis::get` picks the variant at first use.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/module.h"
#include "vuvodez/core/waiters.h"

namespace vuvodez {

namespace START_MODE {
inline constexpr std::string_view MODE_IP_PORT = "mode_ip";
inline constexpr std::string_view MODE_AUTO_SCHEDULE = "mode_schedule";
}  // namespace START_MODE

namespace CLOUD_SDK_NAMES {
inline constexpr std::string_view KESGAME_CLOUD_GAME = "cloudgame";
inline constexpr std::string_view KESYUN_CLOUD_GAME = "rarudadivuzu";
}  // namespace CLOUD_SDK_NAMES

namespace CLOUD_API_ENV {
inline constexpr std::string_view DEBUG = "debug";
inline constexpr std::string_view RELEASE = "release";
inline constexpr std::string_view PRE_RELEASE = "pre_release";
}  // namespace CLOUD_API_ENV

// The environments as the modules that read them offer them, {DEBUG = "debug", ...}.
Value cloud_api_envs_table();

namespace CLOUD_SERVICE {
inline constexpr std::string_view CLOUD_RES_LOCK = "cloud.resource.lock";
inline constexpr std::string_view KES_CLOUD_RES_LOCK = "cloud.kescloud.resource.lock";
inline constexpr std::string_view CLOUD_CONFIG = "cloud.config.check";
}  // namespace CLOUD_SERVICE

// The keys of the configuration store that a cloud PC's command line fills.
namespace MIVO_CONFIG_KEY {
inline constexpr std::string_view TARGET_WIDTH = "cloudgame_target_width";
inline constexpr std::string_view TARGET_HEIGHT = "cloudgame_target_height";
inline constexpr std::string_view SAFE_CODE = "cloudgame_safecode";
inline constexpr std::string_view CG_SAVE_PATH = "cloudgame_cg_savepath";
inline constexpr std::string_view CG_PORT = "cloudgame_cg_port";
inline constexpr std::string_view CG_GAME_SESSION = "cloudgame_cg_game_session";
}  // namespace MIVO_CONFIG_KEY

inline constexpr std::string_view kCloudVendorName = "CLOUD_GAME";

class CloudApi {
 public:
  enum class State { kDefault = -1, kRunning = 0, kSucc = 1 };

  explicit CloudApi(Sdk& sdk) : sdk_(sdk) {}
  CloudApi(const CloudApi&) = delete;
  CloudApi& operator=(const CloudApi&) = delete;
  virtual ~CloudApi() = default;

  // The variant that the package meta names.
  static std::unique_ptr<CloudApi> create(Sdk& sdk);

  static std::string_view get_vendor_name() { return kCloudVendorName; }

  // cb(true, host body) or cb(false, code, message).
  void init(Callback cb);
  // remote_config {remote_start_mode, remote_ip, remote_port} or nil. cb(true) or cb(false, code, msg, ...).
  void start_game(const Value& remote_config, Callback cb, const Value& ex_params);
  void stop_game(Callback cb);
  // cb(true) or cb(false, code, error message, failed message id).
  void send_msg(const Value& message, Callback cb, const Value& msg_id);
  void set_relink() { relink_ = true; }
  void request_cloud_config(Callback cb);
  void request_cloud_static_config(Callback cb);
  void observer_cloud_static_config_refresh(Callback cb);
  // A copy of the configuration centre's record of the cloud namespace, or nil.
  Value get_cloud_static_config();
  // cb(true, data) or cb(false, code, message, data...).
  void request_cloud_service(std::string_view service, const Value& params, Callback cb);
  Value get_cloud_mode();
  // "debug", "pre_release" or "release".
  std::string get_cloud_env();
  std::string get_sdk_server_env();

  Value get_server_config_data() const { return server_config_data_; }
  Value get_game_res_info() const { return game_res_info_; }
  Value get_current_play_config() const { return current_play_config_; }
  Value get_sdk_config() const { return sdk_config_; }
  Value get_instant_config() const { return instant_config_; }
  Value get_server_play_configs() const { return server_play_configs_; }
  Value get_server_restrict_rules() const { return server_restrict_rules_; }
  Value get_server_schedule_config() const { return server_schedule_config_; }
  double get_server_skip_time_before_restrict_check_sec() const { return skip_time_; }
  // Each replaces its stored value.
  void set_server_config_data(const Value& data) { server_config_data_ = data; }
  void set_game_res_info(const Value& info) { game_res_info_ = info; }
  void set_sdk_config(const Value& config) { sdk_config_ = config; }
  void set_instant_config(const Value& config) { instant_config_ = config; }
  void set_server_play_configs(const Value& configs) { server_play_configs_ = configs; }
  void set_server_restrict_rules(const Value& rules) { server_restrict_rules_ = rules; }
  void set_server_schedule_config(const Value& config) { server_schedule_config_ = config; }
  // Anything but a finite number counts as 0.
  void set_server_skip_time_before_restrict_check_sec(const Value& seconds);
  // The start itself, without the joining of `start_game`.
  void check_start_game(std::string_view mode, const Value& remote_config, Callback cb,
                        const Value& ex_params);
  bool is_msg_channel_enabled() const { return msg_channel_enabled_; }
  bool is_oversea() const { return overseas_; }

  // --- What the variant supplies ---

  virtual void _init_cloud_native(Callback cb);
  virtual void _request_cloud_res(Callback cb);
  virtual void _request_cloud_config(Callback cb);
  virtual void _get_schedule_start_params(Callback cb);
  virtual void _cache_cloud_static_config(const Value& sdk_config) {}
  virtual void _cache_free_flow_config(const Value& config) {}
  // Kilobytes per second.
  virtual double get_min_download_speed() = 0;

 protected:
  Sdk& sdk() const { return sdk_; }
  template <class T>
  T& use() const {
    return sdk_.use<T>();
  }
  Value meta(std::string_view key);

  // The message of a failed host answer, whose body may be a record with "msg".
  static Value message_of(const Value& body);
  // The statistic of a lock's answer.
  void report_lock(Args results);

  Value server_config_data_ = map();
  Value game_res_info_ = map();
  Value current_play_config_ = map();
  Value sdk_config_ = map();
  Value instant_config_ = map();
  Value server_play_configs_ = map();
  Value server_restrict_rules_ = list();
  Value server_schedule_config_ = map();
  double skip_time_ = 0;

 private:
  void init_cloud_pc(Callback cb);
  void init_cloud_instance(Callback cb);
  void finish_init(Callback cb, Args results);
  void start_with_params(std::string_view mode, const Value& start_params, const Value& ex_params);
  void end_start(Args results);
  void post(std::string_view service, const Value& params, Callback cb);
  void read_env();
  // cb(false, code, error_msg, failed msg_id) after a warning, from the record of a failed send.
  void send_failed(const Callback& cb, const Value& code, const Value& record);

  Sdk& sdk_;
  std::optional<std::string> cloud_mode_;
  bool overseas_ = false;
  bool overseas_base_ready_ = false;
  bool msg_channel_enabled_ = false;
  State server_config_state_ = State::kDefault;
  State static_config_state_ = State::kDefault;
  State start_state_ = State::kDefault;
  Waiters server_config_waiters_;
  Waiters static_config_waiters_;
  Waiters start_waiters_;
  // The initialisations of a cloud PC that wait for the channel's first connection.
  Waiters cloud_pc_waiters_;
  bool relink_ = false;
  std::optional<int64_t> start_time_;
  std::optional<std::string> raw_cloud_env_;
  std::vector<Callback> static_config_observers_;
};

// Holds the one CloudApi of the Sdk.
class CloudApis final : public Module {
 public:
  using Module::Module;
  ~CloudApis() override;

  CloudApi& get();

  void describe(Exports& exports) override;

 private:
  std::unique_ptr<CloudApi> api_;
};

}  // namespace vuvodez
