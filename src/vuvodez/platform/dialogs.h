// Dialogs, toasts and loading indicators. The host draws them and reads their options; nothing is kept here,
// so the order of several dialogs is up to their callers.
#pragma once

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class Modal final : public Module {
 public:
  // The answer of a dialog that ended without a press.
  static constexpr int kNoButton = -1;

  using Module::Module;

  // Through the exports, a title or message that is no text or number is an Error.

  // `option` is {message, buttons, style, ...}. cb(index of the pressed button, counted from 0).
  void open(const Value& title, const Value& option, Callback cb = {});
  // cb() once the dialog is gone. A PC cannot close one, and never answers.
  void close(Callback cb = {});
  // One button. cb() when the dialog ends; a PC passes the index.
  void alert(const Value& title, const Value& message, Callback cb = {});
  // Cancel and confirm. cb(true) for the confirm button only. Exported on phones only.
  void confirm(const Value& title, const Value& message, Callback cb = {});

  void describe(Exports& exports) override;

 private:
  void open_notice(const Value& title, const Value& message, const Value& buttons, Callback cb);
};

// A PC shows none.
class Toast final : public Module {
 public:
  explicit Toast(Sdk& sdk);

  // show(message, option). It stays until it is hidden.
  Hookable<Value(Value, Value)> show;
  Hookable<void()> hide;

  void describe(Exports& exports) override;

 private:
  Value send(Value message, Value option);
  void send_empty();
};

// A PC shows none.
class Loading final : public Module {
 public:
  using Module::Module;

  // Only iOS calls `cb`.
  Value show(const Value& option = {}, Callback cb = {});
  Value dismiss();

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
