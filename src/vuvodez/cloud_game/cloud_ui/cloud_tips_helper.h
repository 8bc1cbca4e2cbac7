// `cloud_tips_helper`: the short native tips that the streaming host draws over the game, one at a time. A
// dialog record of type "tips" becomes a tip; later tips wait in a queue of 10 (a newer tip of a waiting
// scene takes its place, a newer tip of the scene on screen replaces it at once); a countdown tip is
// refreshed each second; a pressed button reaches the content's callback as a page's button message would.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"
#include "vuvodez/runtime/ring_queue.h"

namespace vuvodez {

class CloudTipsHelper final : public Module {
 public:
  static constexpr size_t kQueueCapacity = 10;

  using Module::Module;

  // content {startupData: a dialog record, js_callback}.
  void show_tips(const Value& content);
  // Empties the queue, ends a running countdown and hides the host's tip.
  void hide_all_tips();

  void describe(Exports& exports) override;

 private:
  struct Tip {
    Value record;  // What the host gets.
    Callback btn_click_cb;
  };
  using TipRef = std::shared_ptr<const Tip>;

  void take_turn(const TipRef& tip);
  void take_next();
  void put_on_screen(const TipRef& tip);
  void on_answer(const TipRef& tip, bool succ, const Value& body);
  void count_down_step(Generation::Mark mark, const TipRef& tip, std::string text_template, int64_t seconds);
  bool is_visible();

  RingQueue<TipRef> waiting_{kQueueCapacity};
  TipRef current_;
  // A running countdown; each has its own generation and template, and ends by advancing it.
  Generation count_downs_;
  bool count_down_running_ = false;
};

}  // namespace vuvodez
