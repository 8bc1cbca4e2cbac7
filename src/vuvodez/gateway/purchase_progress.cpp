#include "vuvodez/gateway/purchase_progress.h"

#include "vuvodez/platform/dialogs.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/lang/result_texts.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr Seconds kOutcomeTime{3};

}  // namespace

void PurchaseProgress::purchasing(std::string_view text_id) {
  use<Topics>().publish(topic::purchase::PURCHASING, use<ResultTexts>().order(text_id));
}

void PurchaseProgress::purchased(bool success, std::string_view text_id) {
  use<Topics>().publish(topic::purchase::PURCHASED, success, use<ResultTexts>().order(text_id));
}

void PurchaseProgress::billboard_show() {
  use<Topics>().subscribe(topic::purchase::PURCHASING, on_purchasing_);
  use<Topics>().subscribe(topic::purchase::PURCHASED, on_purchased_);
}

void PurchaseProgress::show_step(const Value& text) {
  if (text.truthy()) use<Toast>().show(text);
}

void PurchaseProgress::show_outcome(const Value& text) {
  if (!text.truthy()) return;
  use<Toast>().show(text);
  use<Timer>().once(kOutcomeTime, [this] { use<Toast>().hide(); });
}

}  // namespace vuvodez
