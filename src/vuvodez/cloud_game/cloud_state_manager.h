// `cloud_state_manager`: the one aggregate state of cloud play on the phone. It starts the connect and the
// download business machines, keeps `CloudStateInfo` (whose sub-records are the machines' own live records),
// tells its listeners of each change and then the strategy of the resource type, and builds the flat record
// that the cloud dialogs and the floater panel show. It also routes the facade's requests to the machines,
// the strategy and the cloud vendor.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "vuvodez/cloud_game/listener_list.h"
#include "vuvodez/core/changes.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class CloudConfig;
class CloudConnBiz;
class CloudDownloadBiz;

class CloudStateManager final : public Module {
 public:
  struct STATE_INFO_KEY {
    static constexpr std::string_view DOWNLOAD_STATE = "download_state";
    static constexpr std::string_view DOWNLOAD_BIZ_STATE = "download_biz_state";
    static constexpr std::string_view CONNECT_STATE = "connect_state";
    static constexpr std::string_view TIME_LIMIT_STATE = "time_limit_state";
    static constexpr std::string_view CONNECT_BIZ_STATE = "connect_biz_state";
  };
  struct CLOUD_GAME_PLAY_MODE {
    static constexpr std::string_view CLOUD_MOBILE_TRY_PLAY = "cloud_mobile_try_play";
    static constexpr std::string_view CLOUD_MOBILE_SELF_STARTUP = "cloud_mobile_self_startup";
    static constexpr std::string_view CLOUD_REMOTE_PKG = "cloud_remote_pkg";
    static constexpr std::string_view NORMAL_GAME = "normal_game";
  };

  using Module::Module;

  // Starts the machines; cb(true) before it returns.
  void init(Callback cb = {});
  // cb(succ, ...) with every result.
  void connect_remote(const Value& params, Callback cb);
  void stop_connect_remote(const Value& params, Callback cb = {});
  void close_cloud_game_view(const Value& params, Callback cb);
  void on_connect_error(const Value& err_type, const Value& err_code, const Value& err_msg = {});
  void check_cloud_available(Callback cb);
  void notify_total_time_end(const Value& time_limit);
  void update_time_limit_state_info(const Value& time_limit);

  // The live aggregate, with four of its five records refreshed.
  const Value& get_cloud_state_info();
  bool is_download_complete();
  bool is_cloud_connected();
  bool is_download_res_init_succ();
  void start_download();
  void set_download_limit(double speed_kbps);
  void on_game_res_ready();
  void open_full_download();
  void start_game_activity();
  void start_installed_local_game();
  void switch_to_local_game(Callback cb = {});
  // Seconds since 1970, or -1.
  double download_complete_future_time_sec();
  // A new `CloudDownloadUiInfo`.
  Value get_download_info_for_ui();
  std::string_view cloud_game_play_mode();
  Value get_quality_info();
  // Nothing without params.quality_level.
  void change_quality_level(const Value& params, Callback cb = {});
  void show_network_state(bool is_show);
  void register_cloud_state_change_listener(Callback listener);
  void unregister_cloud_state_change_listener(Callback listener);

  void describe(Exports& exports) override;

 private:
  void check_static_config_update();
  void check_ab_flag();
  void on_connect_changed(const Value& connect_state, const Value& connect_biz_state,
                          const Value& time_limit);
  void on_download_changed(const Value& download_state, const Value& download_biz_state);
  void notify();

  // The modules that each read asks, looked up at the first.
  struct Readers {
    CloudDownloadBiz* download;
    CloudConnBiz* connect;
    CloudConfig* config;
  };
  std::optional<Readers> readers_;
  Value info_ = map({{STATE_INFO_KEY::DOWNLOAD_STATE, map()},
                     {STATE_INFO_KEY::DOWNLOAD_BIZ_STATE, map()},
                     {STATE_INFO_KEY::CONNECT_STATE, map()},
                     {STATE_INFO_KEY::CONNECT_BIZ_STATE, map()},
                     {STATE_INFO_KEY::TIME_LIMIT_STATE, map()}});
  // The aggregate as the last read left it, and the marks of the records that read put in the fields it
  // refreshes (see shown_mark in the source). While the aggregate is unchanged it holds those records, so
  // no other live table can have their identities.
  TableStamp info_left_;
  std::array<const void*, 4> shown_{};
  ListenerList listeners_;
};

}  // namespace vuvodez
