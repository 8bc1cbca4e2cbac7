// Tells whoever listens how a store purchase is getting on, in texts that a player can read.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace topic::purchase {
inline constexpr std::string_view INITED = "purchase_inited";  // (vendor key)
inline constexpr std::string_view PURCHASING = "purchasing";   // (text)
inline constexpr std::string_view PURCHASED = "purchased";     // (success, text)
}  // namespace topic::purchase

class PurchaseProgress final : public Module {
 public:
  using Module::Module;

  // The ids are those of ResultTexts::order.
  void purchasing(std::string_view text_id);
  void purchased(bool success, std::string_view text_id);

  // From now on every text is shown as a toast; that of an outcome is hidden after three seconds.
  void billboard_show();

 private:
  void show_step(const Value& text);
  void show_outcome(const Value& text);

  Callback on_purchasing_ = [this](const Value& text) { show_step(text); };
  Callback on_purchased_ = [this](bool /*success*/, const Value& text) { show_outcome(text); };
};

}  // namespace vuvodez
