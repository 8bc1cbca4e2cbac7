// The single services of a device: scanner, album, store, clipboard, screen, motor, shake sensor, process.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class FeatureService final : public HostService {
 public:
  using HostService::HostService;
  void install() override;
  void on_restart() override;

  // Both end the scan that is open, or else the next one. A cancelled scan on iOS is never answered.
  void scan(std::string text) { finish_scan({std::move(text)}); }
  void cancel_scan() { finish_scan({}); }
  // Reported while the app listens.
  void shake(std::string_view event);

  // The bytes of every image that was saved.
  const std::vector<std::string>& album() const { return album_; }
  const Value& clipboard() const { return clipboard_; }
  // The test process lives on.
  bool was_killed() const { return was_killed_; }

  Value pre_order_items = list();
  // Android only.
  Value system_properties = map();

 private:
  struct Scan {
    std::optional<std::string> text;
  };

  void install_android();
  void install_android_controls();
  void install_ios();
  void install_ios_controls();
  void start_scan(Reply reply);
  void finish_scan(Scan scan);
  Value save_to_album(const std::string& path, bool need_delete);

  std::optional<Reply> open_scan_;
  std::optional<Scan> next_scan_;
  std::vector<std::string> album_;
  Value clipboard_;
  std::optional<double> brightness_;
  bool listens_for_shakes_ = false;
  bool was_killed_ = false;
};

}  // namespace vuvodez::sandbox
