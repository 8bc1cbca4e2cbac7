// The content sets of the host's own modal dialogs: `cloud_content_normal`, the trial whose full resources
// download while the player streams, and `cloud_content_instant`, the trial without a local download that
// invites the player to install the full game. A content is {title, msg, btn, modal, cb(index)}.
#pragma once

#include "vuvodez/cloud_game/cloud_ui/cloud_content.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class NormalNativeContent final : public Module, public CloudContent {
 public:
  using Module::Module;

  void show_flash_screen() override;
  Value get_storage_error(Callback retry_cb) override;
  Value get_updating_as_download_ui(Callback exit_cb, Callback connect_remote_cb);
  Value get_single_updating_ui(Callback exit_cb);
  Value get_mobile_network_tips(const Value& type, bool is_ab_test_for_btn_one,
                                Callback confirm_cb = {}) override;
  Value get_download_finish(bool had_cg_error, bool connect_with_remote_enabled) override;
  Value stop_cloud_game_with_finish_download() override;
  Value stop_cloud_game_by_server_and_download_finish() override;
  Value stop_cloud_game_by_server(Callback notify_install_cb = {}) override;
  Value network_error(const Value& error_type, const Value& error_code) override;
  Value network_error_retry(const Value& error_type, const Value& error_code, Callback retry_cb) override;
  Value cloud_error(const Value& error_type, const Value& error_code, bool is_cloud_start_error,
                    Callback param, Callback notify_install_cb = {}) override;
  Value cloud_error_without_download(const Value& error_type, const Value& error_code,
                                     bool is_cloud_start_error) override;
  void set_download_progress(double total_size, double downloading_size) override;
  // (size text, percent).
  Values _get_size_show(double total_size, double downloading_size);

  void describe(Exports& exports) override;

 private:
  std::string text(std::string_view key, Args values = {});
  Value size_values();
  std::string remaining_size_text();
  // The update dialogs' text: with the share downloaded once the download has begun.
  std::string updating_message();

  double total_size_ = 0;
  double downloading_size_ = 0;
};

class InstantNativeContent final : public Module, public CloudContent {
 public:
  using Module::Module;

  void show_flash_screen() override;
  Value get_mobile_network_tips(const Value& type, bool is_ab_test_for_btn_one,
                                Callback confirm_cb = {}) override;
  Value stop_cloud_game_by_server(Callback notify_install_cb) override;
  Value network_error(const Value& error_type, const Value& error_code) override;
  Value network_error_retry(const Value& error_type, const Value& error_code, Callback retry_cb) override;
  Value cloud_error(const Value& error_type, const Value& error_code, bool is_cloud_start_error,
                    Callback param, Callback notify_install_cb) override;

  void describe(Exports& exports) override;

 private:
  std::string text(std::string_view key, Args values = {});
};

// The key tables of the two sets, as constants of their modules.
void describe_cloud_text_normal(Exports& exports);
void describe_cloud_text_instant(Exports& exports);

}  // namespace vuvodez
