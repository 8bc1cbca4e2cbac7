#include "vuvodez/runtime/ui_manager.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/dialogs.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "vuvodez_ui_manager";

bool same_name(const Value& a, const Value& b) { return a["name"] == b["name"]; }

// A record with contents to show: the host could end no dialog built from anything else.
bool is_dialog(const Value& dialog) { return dialog.is_table() && dialog["ui_content"].is_table(); }

}  // namespace

RingQueue<Value>& UiManager::queue_of(const Value& priority) {
  if (priority.is_nil() || priority == UI_PRIORITY::NORMAL) return normal_;
  return priority == UI_PRIORITY::HIGH ? high_ : low_;
}

void UiManager::add_dialog(const Value& dialog, const Value& priority) {
  if (!is_dialog(dialog)) return use<Log>().warn(kTag, "add_dialog without a dialog");
  if (current_.is_nil()) return show_dialog(dialog);
  if (same_name(current_, dialog)) {
    // A PC never confirms a close, so there the new record shows at once over the old one.
    if (on_windows()) return show_dialog(dialog);
    // The old showing's answer may come before the close is confirmed; it finds itself replaced, even when
    // the caller offers the very record that shows.
    current_ = dialog;
    showings_.advance();
    // A close or a newer refresh before the host confirms leaves this record unshown.
    use<Modal>().close([this, dialog, refresh = showings_.mark()] {
      if (refresh.is_current()) show_dialog(dialog);
    });
    return;
  }
  dialog.set("status", DIALOG_STATUS::IN_LINE);
  queue_of(priority).replace(dialog, same_name);
}

void UiManager::check_queue() {
  for (RingQueue<Value>* queue : {&high_, &normal_, &low_}) {
    if (queue->isEmpty()) continue;
    show_dialog(*queue->dequeue());
    return;
  }
}

void UiManager::show_dialog(const Value& dialog) {
  if (!is_dialog(dialog)) return use<Log>().warn(kTag, "show_dialog without a dialog");
  if (dialog["is_cancel"].truthy()) return check_queue();
  const Value content = dialog["ui_content"];
  const Value option = map({{"message", content["msg"]},
                            {"buttons", content["btn"].or_else(list())},
                            {"modal", content["modal"]},
                            {"forceopen", true}});
  current_ = dialog;
  showings_.advance();
  dialog.set("status", DIALOG_STATUS::SHOWING);
  use<Modal>().open(content["title"].or_else(""), option,
                    [this, dialog, showing = showings_.mark()](const Value& index) {
                      on_answer(dialog, showing.is_current(), index);
                    });
}

void UiManager::on_answer(const Value& dialog, bool is_current, const Value& answered) {
  // An answer without a whole button index presses no button: the dialog ended without a press.
  Value index = to_number(answered);
  if (!index.integer()) {
    use<Log>().warn(kTag, "a dialog answered without a button index: ", answered);
    index = Modal::kNoButton;
  }
  dialog.set("status", DIALOG_STATUS::FINISH);
  // The answer of a dialog that a newer one closed comes after the newer one opened: it must not clear it,
  // even when both carry the same name or are the same record.
  if (is_current) {
    current_ = {};
    check_queue();
  }
  const Value content = dialog["ui_content"];
  if (index == Modal::kNoButton) {
    content["force_close_cb"].callback()();
  } else {
    content["cb"].callback()(index);
  }
}

void UiManager::close(std::string_view name) {
  if (!current_.is_nil() && current_["name"] == name) {
    use<Modal>().close();
    current_.set("status", DIALOG_STATUS::FINISH);
    current_ = {};
    showings_.advance();
    check_queue();
    return;
  }
  find_and_cancel(name);
}

void UiManager::find_and_cancel(std::string_view name) {
  const auto cancel = [name](const Value& dialog) {
    if (dialog["name"] == name) dialog.set("is_cancel", true);
  };
  for (RingQueue<Value>* queue : {&high_, &normal_, &low_}) queue->traverse(sdk(), cancel);
}

void UiManager::clear() {
  low_.clear();
  normal_.clear();
  high_.clear();
}

void UiManager::describe(Exports& exports) {
  exports.constant(
      "UI_PRIORITY",
      map({{"HIGH", UI_PRIORITY::HIGH}, {"NORMAL", UI_PRIORITY::NORMAL}, {"LOW", UI_PRIORITY::LOW}}));
  exports.constant("DIALOG_STATUS", map({{"PREPARE", DIALOG_STATUS::PREPARE},
                                         {"IN_LINE", DIALOG_STATUS::IN_LINE},
                                         {"SHOWING", DIALOG_STATUS::SHOWING},
                                         {"FINISH", DIALOG_STATUS::FINISH}}));
  exports.function("add_dialog", &UiManager::add_dialog);
  exports.function("show_dialog", &UiManager::show_dialog);
  exports.function("check_queue", &UiManager::check_queue);
  exports.function("close", &UiManager::close);
  exports.function("find_and_cancel", &UiManager::find_and_cancel);
  exports.function("clear", &UiManager::clear);
  exports.function("current_show_dialog", &UiManager::current_show_dialog);
}

}  // namespace vuvodez
