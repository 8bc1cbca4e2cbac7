// `cloud_tips_helper`: the short native tips that the streaming host draws over the game, one at a time. A
// dialog record of type "tips" becomes a tip; later tips wait in a queue of 10 (a newer tip of a waiting
// scene takes its place, a newer tip of the scene on screen replaces it at once); a countdown tip is
// refreshed each second; a pressed button reaches the content's callback as a page's button message would.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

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
  void send(const TipRef& tip, const Value& record);
  void on_answer(uint64_t send, const TipRef& tip, bool succ, const Value& body);
  void count_down_step(Generation::Mark mark, const TipRef& tip, std::string text_template, int64_t seconds);
  bool is_visible();

  RingQueue<TipRef> waiting_{kQueueCapacity};
  TipRef current_;
  // A running countdown; each has its own generation and template, and ends by advancing it.
  Generation count_downs_;
  bool count_down_running_ = false;
  // Tip calls not answered yet, oldest first, as (send number, reply id). A newer call replaces the tip in
  // place and the host answers only that one; the call before it stays for an answer already on its way.
  std::deque<std::pair<uint64_t, int64_t>> unanswered_;
  uint64_t sends_ = 0;
};

}  // namespace vuvodez
