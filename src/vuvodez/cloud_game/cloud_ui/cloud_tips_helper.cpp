/*
 * Shows tips on the host one at a time. show_tips builds a shared Tip and gives it the turn when
 * nothing is on screen or its scene is already there; otherwise the tip waits. take_turn drops a
 * tip that can no longer be shown and moves on to the next, and a shown tip goes out through send
 * as an asynchronous call. The host's answer arrives in on_answer, the one place that clears
 * current_ and so frees the screen for the next tip. Countdown steps carry a generation mark, so
 * advancing count_downs_ ends them.
 */
#include "vuvodez/cloud_game/cloud_ui/cloud_tips_helper.h"

#include "vuvodez/cloud_game/cloud_game_facade.h"
#include "vuvodez/cloud_game/whole_number.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/cloud_game/cloud_game.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_tips_helper#";
constexpr std::string_view kCountDownStub = "${countDown}";

Value button_message(const Value& button_id) {
  return map({{"args", map({{"chl", "cloud_game"},
                            {"type", "btn_click_event"},
                            {"params", map({{"btn_id", button_id}})}})}});
}

}  // namespace

bool CloudTipsHelper::is_visible() { return use<CloudGameFacade>().is_cloud_game_visible(); }

void CloudTipsHelper::show_tips(const Value& content) {
  const Value info = content["startupData"];
  if (!info.is_table()) return use<Log>().warn(kTag, "show_tips without a tip record");
  auto tip = std::make_shared<Tip>();
  tip->record = map({{"scene", info["scene"]},
                     {"tips_content", info["message"]},
                     {"display_time", info["displayTime"]},
                     {"show_close", info["canClose"]},
                     {"button_text", info["btns"]},
                     {"ext_data", info["ext_data"]},
                     {"add_time", sdk().wall_time()}});
  tip->btn_click_cb = content["js_callback"].callback();
  const TipRef ref = tip;
  // A new tip of the scene on screen takes over current_ in take_turn. If the game is hidden, it
  // is dropped instead and the old tip keeps its place.
  if (!current_ || current_->record["scene"] == ref->record["scene"]) return take_turn(ref);
  waiting_.replace(ref, [](const TipRef& held, const TipRef& given) {
    return held->record["scene"] == given->record["scene"];
  });
}

void CloudTipsHelper::take_turn(const TipRef& tip) {
  if (!is_visible()) return take_next();
  const Value count_down = tip->record["ext_data"]["countDown"];
  if (!count_down.is_number()) {
    current_ = tip;
    return put_on_screen(tip);
  }
  // Time spent in the queue counts: a countDown of 30 whose turn comes 12 after add_time starts at
  // 18. With nothing left, the tip is dropped unseen.
  const int64_t left =
      floor_to_integer(count_down.number_or(0)) - (sdk().wall_time() - tip->record["add_time"].integer_or(0));
  if (left <= 0) return take_next();
  current_ = tip;
  if (count_down_running_) return;
  count_down_running_ = true;
  // Advancing before taking the mark makes the marks of earlier countdowns stale, so a timer step
  // of theirs that still fires returns at once.
  count_downs_.advance();
  count_down_step(count_downs_.mark(), tip, tip->record["tips_content"].text(), left);
}

// A tip dropped at its turn lets the next one take it while nothing is on screen.
void CloudTipsHelper::take_next() {
  if (current_) return;
  if (std::optional<TipRef> next = waiting_.dequeue()) take_turn(*next);
}

void CloudTipsHelper::put_on_screen(const TipRef& tip) {
  if (is_visible()) send(tip, deep_copy(tip->record));
}

void CloudTipsHelper::send(const TipRef& tip, const Value& record) {
  Zuvoze& zuvoze = use<Zuvoze>();
  const uint64_t send = ++sends_;
  const int64_t id = zuvoze.async_call(
      CloudGameVendor::kChannel, "ASYNC_SHOW_TIPS", record, {},
      [this, send, tip](bool succ, const Value& body) { on_answer(send, tip, succ, body); });
  unanswered_.emplace_back(send, id);
  // A countdown sends once a second, so calls would pile up: after sends 5, 6 and 7, number 5 is
  // forgotten while 6 and 7 stay open.
  while (unanswered_.size() > 2) {
    zuvoze.forget_async_call(unanswered_.front().second);
    unanswered_.pop_front();
  }
}

void CloudTipsHelper::on_answer(uint64_t send, const TipRef& tip, bool succ, const Value& body) {
  // The calls sent before the answered one were replaced by it and get no answer of their own.
  while (!unanswered_.empty() && unanswered_.front().first <= send) {
    // An answer to 7 forgets 6 and removes both; an answer to 6 removes 6 alone and leaves 7 open.
    if (unanswered_.front().first < send) use<Zuvoze>().forget_async_call(unanswered_.front().second);
    unanswered_.pop_front();
  }
  if (succ && body["tips_cb_event"] == "onBtnClick") {
    if (tip->btn_click_cb) {
      // current_ is still set during the callback, so a tip of another scene shown from inside it
      // waits in the queue until take_next below.
      tip->btn_click_cb(button_message(body["tips_btn_click_params"]));
    } else {
      use<Log>().debug(kTag, "a tip without callback was pressed");
    }
  }
  current_.reset();
  count_down_running_ = false;
  count_downs_.advance();
  take_next();
}

// Draws the number, then calls itself a second later with one less. From 2 it draws 2, 1 and 0,
// and hides the tip at -1, so the zero also stays for a second.
void CloudTipsHelper::count_down_step(Generation::Mark mark, const TipRef& tip, std::string text_template,
                                      int64_t seconds) {
  if (!mark.is_current()) return;
  if (seconds < 0) {
    if (current_ == tip) use<CloudGameVendor>().hide_tips();
    return;
  }
  // The Tip is shared by the queue, current_ and pending answers, so the number goes into a copy
  // and the record keeps its stub.
  const Value shown = deep_copy(tip->record);
  shown.set("tips_content", replace_all(text_template, kCountDownStub, to_text(seconds)));
  // While the game is hidden only the drawing is skipped; the count goes on, and the tip returns
  // with the right number.
  if (is_visible()) send(tip, shown);
  use<Timer>().once(Seconds(1), [this, mark, tip, text_template, seconds] {
    count_down_step(mark, tip, text_template, seconds - 1);
  });
}

void CloudTipsHelper::hide_all_tips() {
  // The queue is emptied before the host is told to hide, so an answer that follows finds no
  // waiting tip to bring up.
  waiting_.clear();
  count_down_running_ = false;
  count_downs_.advance();
  use<CloudGameVendor>().hide_tips();
}

void CloudTipsHelper::describe(Exports& exports) {
  // The callback has a key here but is held beside the record in Tip, so the record sent to the
  // host does not contain it.
  exports.constant("TIPS_KEY", map({{"SCENE", "scene"},
                                    {"TIPS_CONTENT", "tips_content"},
                                    {"DISPLAY_TIME", "display_time"},
                                    {"SHOW_CLOSE", "show_close"},
                                    {"BUTTON_TEXT", "button_text"},
                                    {"BTN_CLICK_CB", "btn_click_cb"},
                                    {"EXT_DATA", "ext_data"},
                                    {"ADD_TIME", "add_time"}}));
  exports.function("show_tips", &CloudTipsHelper::show_tips);
  exports.function("hide_all_tips", &CloudTipsHelper::hide_all_tips);
}

}  // namespace vuvodez
