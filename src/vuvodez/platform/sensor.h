// Shake detection. A PC has none.
#pragma once

#include <string_view>

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class Sensor final : public Module {
 public:
  static constexpr std::string_view SHAKE_BEGIN = "SHAKE_BEGIN";
  static constexpr std::string_view SHAKE_END = "SHAKE_END";
  static constexpr std::string_view SHAKE_CANCEL = "SHAKE_CANCEL";

  explicit Sensor(Sdk& sdk);
  void load() override;

  // The milliseconds of stillness that end a shake. Anything but a finite positive number is ignored.
  void set_threshold(double milliseconds);
  double threshold() const { return threshold_; }
  // The one listener gets one of the events above; a later listener replaces it.
  Hookable<void(Callback)> register_shake;
  Hookable<void()> unregister_shake;
  Hookable<bool()> is_shake_support;

  void describe(Exports& exports) override;

 private:
  static constexpr double kDefaultThreshold = 300;

  void listen(Callback listener);
  void send_threshold(std::string_view command, std::string_view function);
  void stop_listening();
  bool ask_support();
  void on_shake(const Value& event);

  double threshold_ = kDefaultThreshold;
  Callback listener_;
};

}  // namespace vuvodez
