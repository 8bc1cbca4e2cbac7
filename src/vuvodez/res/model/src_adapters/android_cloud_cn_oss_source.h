// The source of the Android cloud resource model: the cloud service's configuration gives the resource
// address and the configured total size; the file list comes through the game-resource file downloader.
// Requests for the list that arrive while one runs wait for its answer. The update record and the file list
// are shared live with the model.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/core/waiters.h"
#include "vuvodez/res/model/res_src/res_source_adapter.h"

namespace vuvodez {

namespace FILE_LIST_CHECK_STATE {
inline constexpr std::string_view UNDEFINED = "undefined";
inline constexpr std::string_view CHECKING = "checking";
inline constexpr std::string_view CHECK_FINISHED = "check_finished";
}  // namespace FILE_LIST_CHECK_STATE

// The module's tables for the bridge: FILE_LIST_CHECK_STATE.
void describe_android_cloud_source(Sdk& sdk, Exports& exports);

class AndroidCloudResSource final : public Module, public ResSourceAdapter {
 public:
  using Module::Module;

  // cb(true, update record) or cb(false, code, message). Concurrent calls are not joined.
  void check_res_update(Callback cb, const Value& server_update_info = {}) override;
  // cb(true, file list, update record) or cb(false, code, message).
  void check_update_file_list(const Value& last_downloading_info, const Value& address_list,
                              const Value& update_info, Callback file_list_cb) override;
  // Forgets the file list, the check state and the learnt total.
  void mark_update_res_invalid(const Value& name_space = {}, const Value& res_key = {},
                               const Value& version = {}, const Value& ext = {}) override;

  const Value& res_update_info() const { return res_update_info_; }

 private:
  void request_file_list(Callback cb);

  Value res_update_info_ = map({{"check_update_result", false}, {"total_size", 0}});
  Value res_file_list_;
  std::string check_file_list_state_ = std::string(FILE_LIST_CHECK_STATE::UNDEFINED);
  Waiters check_file_list_listeners_;
};

}  // namespace vuvodez
