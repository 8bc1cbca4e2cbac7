// Shake detection. A PC has none.
#pragma once

#include <string_view>

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class Sensor final : public Module {
 public:
  explicit Sensor(Sdk& sdk);
  void load() override;

  // The milliseconds of stillness that end a shake. Anything but a positive number is ignored.
  void set_threshold(double milliseconds);
  // The one listener gets "SHAKE_BEGIN", "SHAKE_END" or "SHAKE_CANCEL"; a later one replaces it.
  Hookable<void(Callback)> register_shake;
  Hookable<void()> unregister_shake;
  Hookable<bool()> is_shake_support;

  void describe(Exports& exports) override;

 private:
  static constexpr int kDefaultThreshold = 300;

  void listen(Callback listener);
  // Sends the threshold.
  void tell_host(std::string_view command, std::string_view function);
  void stop_listening();
  bool ask_support();
  void on_shake(const Value& event);

  Value threshold_ = kDefaultThreshold;
  Callback listener_;
};

}  // namespace vuvodez
