// `vuvodez_ui_manager`: shows the host's modal dialogs one at a time. A dialog that comes while another shows
// waits in the queue of its priority; dialogs of one `name` count as the same dialog, so a newer one replaces
// the one showing or takes a waiting one's place.
//
// A dialog record is the caller's map {name, ui_content {title, msg, btn, modal, cb(index),
// force_close_cb()}, is_cancel}; the queue writes its `status`.
#pragma once

#include <string_view>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"
#include "vuvodez/runtime/ring_queue.h"

namespace vuvodez {

class UiManager final : public Module {
 public:
  struct UI_PRIORITY {
    static constexpr int HIGH = 1;
    static constexpr int NORMAL = 2;
    static constexpr int LOW = 3;
  };
  struct DIALOG_STATUS {
    static constexpr int PREPARE = 0;
    static constexpr int IN_LINE = 1;
    static constexpr int SHOWING = 2;
    static constexpr int FINISH = 3;
  };
  static constexpr size_t kQueueCapacity = 10;

  using Module::Module;

  // Shows the dialog when nothing shows, refreshes the one showing of the same name, or queues it. An absent
  // priority counts as NORMAL; a full queue drops the dialog.
  void add_dialog(const Value& dialog, const Value& priority = {});
  // Shows the dialog at once over whatever shows; a cancelled one is skipped for the next waiting one.
  void show_dialog(const Value& dialog);
  // Shows the oldest waiting dialog of the highest priority.
  void check_queue();
  // Closes the showing dialog of that name, or cancels the waiting ones.
  void close(std::string_view name);
  void find_and_cancel(std::string_view name);
  // Empties the queues; the dialog showing stays.
  void clear();
  // Nil when none shows.
  Value current_show_dialog() const { return current_; }

  void describe(Exports& exports) override;

 private:
  RingQueue<Value>& queue_of(const Value& priority);
  // `is_current`: the answered showing is the one that shows now.
  void on_answer(const Value& dialog, bool is_current, const Value& answered);

  RingQueue<Value> high_{kQueueCapacity};
  RingQueue<Value> normal_{kQueueCapacity};
  RingQueue<Value> low_{kQueueCapacity};
  Value current_;
  // Each showing and each refresh of the current dialog; an answer or a confirmation of an earlier one is
  // stale.
  Generation showings_;
};

}  // namespace vuvodez
