// Dialogs, toasts and the loading indicator, with a test in the place of the player.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class DialogService final : public HostService {
 public:
  struct Dialog {
    std::string title;
    Value option;  // A PC's plain notice reads as {message}.
  };

  using HostService::HostService;
  void install() override;
  void on_restart() override;

  // Every dialog so far, in the order of opening.
  const std::vector<Dialog>& dialogs() const { return dialogs_; }
  bool is_open() const { return !unanswered_.empty(); }
  // Ends the topmost dialog with that button, or with -1 for none. A complaint when no dialog is open.
  void press(int button);
  // Ends the topmost dialog with an answer of the host's own making: `index` as it stands, or none when nil.
  void answer(const Value& index);
  // Has every later dialog answered as soon as it opens.
  void always_press(int button) { standing_answer_ = button; }

  // Every toast so far, and the one that shows now ("" for none).
  const std::vector<std::string>& toasts() const { return toasts_; }
  const std::string& toast() const { return toast_; }
  bool is_loading() const { return is_loading_; }

 private:
  void install_android();
  void install_ios();
  void open(Dialog dialog, Reply reply);
  void dismiss();
  void show_toast(const std::string& message);

  std::vector<Dialog> dialogs_;
  std::vector<Reply> unanswered_;
  std::optional<int> standing_answer_;
  std::vector<std::string> toasts_;
  std::string toast_;
  bool is_loading_ = false;
};

}  // namespace vuvodez::sandbox
