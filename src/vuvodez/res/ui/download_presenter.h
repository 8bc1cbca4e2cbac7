// Shows a running download outside the game: the Android foreground-service notification, and the record
// from which a host in passive mode keeps that notification current by itself.
#pragma once

#include <optional>

#include "vuvodez/core/module.h"

namespace vuvodez {

class DownloadUiInterface {
 public:
  virtual ~DownloadUiInterface() = default;
  // Raises "present_download_progress not implements" unless a presenter replaces it.
  virtual void present_download_progress(const Value& present_progress_info);
};

// `download_android_notif_presenter`. The record is {state, progress, speed, downloading_size, total_size};
// an absent number counts as 0.
class AndroidNotifPresenter final : public Module, public DownloadUiInterface {
 public:
  using Module::Module;

  // "complete" shows the finish texts and ends the foreground service; any other state shows progress.
  void present_download_progress(const Value& present_progress_info) override;
  void present_download_complete(const Value& present_progress_info);
  void present_downloading(const Value& present_progress_info);
  void setup_passive_mode_progress_presenter_info(const Value& progress_info,
                                                  const Value& downloading_list_info, const Value& opts);

  void describe(Exports& exports) override;

 private:
  std::optional<int64_t> last_logged_progress_;
};

}  // namespace vuvodez
