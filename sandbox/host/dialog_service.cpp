#include "sandbox/host/dialog_service.h"

#include "sandbox/host/json_argument.h"

namespace vuvodez::sandbox {

void DialogService::install() {
  if (host_.os() == Os::kAndroid) return install_android();
  if (host_.os() == Os::kIos) return install_ios();
  host_.async_function(
      "modal_open", [this](Reply reply, std::optional<std::string> title, std::string_view text) {
        const Value option = json::decode(text);
        open({title.value_or(""), option.is_table() ? option : map({{"message", text}})}, reply);
      });
}

void DialogService::install_android() {
  host_.async_command("MODAL_OPEN", [this](const Command& command, Reply reply) {
    open({command.params["title"].text(), command.table("option")}, reply);
  });
  host_.sync_command("MODAL_CLOSE", [this](const Command&) {
    dismiss();
    return Value();
  });
  host_.invoke_command("TOAST_OPEN", [this](const Command& command) {
    show_toast(command.params["message"].text());
    return command.table("option").is_table();
  });
  host_.invoke_command("LOADING_SHOW", [this](const Command& command) {
    return is_loading_ = command.table("option").is_table();
  });
  host_.invoke_command("LOADING_DISMISS",
                       [this](const Command&) { return std::exchange(is_loading_, false); });
}

void DialogService::install_ios() {
  host_.async_function("modal_open",
                       [this](Reply reply, std::optional<std::string> title, std::string_view option) {
                         open({title.value_or(""), record_argument(option)}, reply);
                       });
  host_.async_function("modal_close", [this](Reply reply) {
    dismiss();
    reply.values();
  });
  host_.sync_function("toast_open", [this](const std::string& message, std::string_view option) {
    show_toast(message);
    return record_argument(option).is_table();
  });
  host_.async_function("loading_show", [this](Reply reply, std::string_view option) {
    is_loading_ = record_argument(option).is_table();
    reply.values({true});
  });
  host_.async_function("loading_dismiss", [this](Reply reply) {
    is_loading_ = false;
    reply.values();
  });
}

void DialogService::on_restart() {
  unanswered_.clear();
  toast_.clear();
  is_loading_ = false;
}

void DialogService::press(int button) { answer(button); }

void DialogService::answer(const Value& index) {
  if (unanswered_.empty()) return host_.complain("no dialog is open");
  const Reply reply = unanswered_.back();
  unanswered_.pop_back();
  if (host_.os() != Os::kIos) return reply.json(map({{"index", index}}));
  if (index.is_nil()) return reply.values();
  reply.values({index});
}

void DialogService::open(Dialog dialog, Reply reply) {
  if (dialog.option["forceopen"].truthy()) dismiss();
  dialogs_.push_back(std::move(dialog));
  unanswered_.push_back(std::move(reply));
  if (standing_answer_) press(*standing_answer_);
}

void DialogService::dismiss() {
  if (is_open()) press(-1);
}

void DialogService::show_toast(const std::string& message) {
  toast_ = message;
  if (!message.empty()) toasts_.push_back(message);
}

}  // namespace vuvodez::sandbox
