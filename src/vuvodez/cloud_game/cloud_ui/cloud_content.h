// `cloud_content_interface`: what every content set of the cloud dialogs may offer. A set that lacks an
// operation fails with "<operation> unimplemented", so a caller that asks the wrong set learns it at once.
#pragma once

#include <initializer_list>
#include <string_view>

#include "vuvodez/core/callback.h"

namespace vuvodez {

class Exports;

class CloudContent {
 public:
  virtual ~CloudContent() = default;

  virtual void show_flash_screen();
  virtual Value get_storage_error(Callback retry_cb);
  virtual Value get_mobile_network_tips(const Value& type, bool is_ab_test_for_btn_one, Callback confirm_cb);
  virtual Value get_download_finish(bool had_cg_error, bool connect_with_remote_enabled);
  virtual Value stop_cloud_game_with_finish_download();
  virtual Value stop_cloud_game_by_server_and_download_finish();
  virtual Value stop_cloud_game_by_server(Callback notify_install_cb);
  virtual Value network_error(const Value& error_type, const Value& error_code);
  virtual Value network_error_retry(const Value& error_type, const Value& error_code, Callback retry_cb);
  virtual Value cloud_error(const Value& error_type, const Value& error_code, bool is_cloud_start_error,
                            Callback param, Callback notify_install_cb);
  virtual Value cloud_error_without_download(const Value& error_type, const Value& error_code,
                                             bool is_cloud_start_error);
  virtual void set_download_progress(double total_size, double downloading_size);
};

// Exports each operation that a set lacks, so that a call by its name fails as the interface's does.
void describe_unimplemented(Exports& exports, std::initializer_list<std::string_view> operations);
// `cloud_content_interface` itself: every operation fails.
void describe_cloud_content_interface(Exports& exports);

// "(type-code)", each part empty when absent; the pattern is the content set's own.
std::string error_suffix(std::string_view pattern, const Value& error_type, const Value& error_code);

}  // namespace vuvodez
