/*
 * Turns dialog, toast and loading requests into the form each host expects: named commands with a
 * map on Android, calls with positional arguments elsewhere. Small wrappers reshape the host's
 * answer into an index, a bool or no argument before it reaches the caller. On phones alert and
 * confirm both go through open_notice and then open. Argument types are checked only in the
 * exported wrappers, so C++ callers of Modal must pass fitting values themselves.
 */
#include "vuvodez/platform/dialogs.h"

#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/host_calls.h"

namespace vuvodez {
namespace {

// Never translated.
constexpr std::string_view kConfirmLabel = "确定";
// Stands first in confirm's button list, and so has index 0.
constexpr std::string_view kCancelLabel = "取消";

// A reply that does not decode is a dialog that ended without a press.
Callback passing_index(const Callback& cb) {
  if (!cb) return {};
  // Only nil gives way to kNoButton: {index: 0} passes 0 on, so the first button is not mistaken
  // for no press.
  return [cb](const Value& reply) { cb(reply["index"].or_if_nil(Modal::kNoButton)); };
}

// A title or message that a caller gives is shown as text: a table or a callback has none, and a host would
// answer no dialog that names one.
void require_shown_text(const Value& value, std::string_view what) {
  // Nil is let through, so a caller may leave the title or message out.
  require(value.is_nil() || value.is_text() || value.is_number(),
          concat("Modal: ", what, " must be a string or a number, not a ", value.type_name()));
}

// An absent callback leaves nothing waiting for the host's answer.
Callback without_arguments(const Callback& cb) {
  if (!cb) return {};
  // Drops whatever the host sends along, so the caller's callback gets no arguments.
  return [cb] { cb(); };
}

}  // namespace

void Modal::open(const Value& title, const Value& option, Callback cb) {
  HostCalls& calls = use<HostCalls>();
  if (on_android()) {
    // The request holds a map even when the caller gives no option.
    calls.async_command("MODAL_OPEN", map({{"title", title}, {"option", option.or_else(map())}}),
                        passing_index(cb));
  } else {
    // On iOS the host's arguments reach `cb` as they are; a PC replies with a table from which the
    // index is taken.
    calls.async_call("modal_open", on_ios() ? cb : passing_index(cb), title, JsonRecord{option});
  }
}

void Modal::close(Callback cb) {
  if (on_android()) {
    use<HostCalls>().sync_command("MODAL_CLOSE");
    // The command is synchronous, so `cb` runs before close returns, unlike on iOS.
    cb();
  } else if (on_ios()) {
    use<HostCalls>().async_call("modal_close", without_arguments(cb));
  }
}

void Modal::alert(const Value& title, const Value& message, Callback cb) {
  if (on_windows()) {
    // A PC takes the message text in the place where open sends an option record.
    use<HostCalls>().async_call("modal_open", passing_index(cb), title, to_text(message));
  } else {
    open_notice(title, message, list({kConfirmLabel}), without_arguments(cb));
  }
}

void Modal::confirm(const Value& title, const Value& message, Callback cb) {
  // Follows the order of the list: cancel is 0 and confirm is 1, so 0 and kNoButton both give
  // false. Swapping the labels would invert the answer.
  open_notice(title, message, list({kCancelLabel, kConfirmLabel}), [cb](int button) { cb(button == 1); });
}

void Modal::open_notice(const Value& title, const Value& message, const Value& buttons, Callback cb) {
  // Android gets the message as given, so a number stays a number; the others get text.
  open(title, map({{"message", on_android() ? message : to_text(message)}, {"buttons", buttons}}),
       std::move(cb));
}

void Modal::describe(Exports& exports) {
  exports.function("open", [this](const Value& title, const Value& option, Callback cb) {
    require_shown_text(title, "title");
    open(title, option, std::move(cb));
  });
  exports.function("close", &Modal::close);
  exports.function("alert", [this](const Value& title, const Value& message, Callback cb) {
    require_shown_text(title, "title");
    require_shown_text(message, "message");
    alert(title, message, std::move(cb));
  });
  if (!on_windows()) {
    exports.function("confirm", [this](const Value& title, const Value& message, Callback cb) {
      require_shown_text(title, "title");
      require_shown_text(message, "message");
      confirm(title, message, std::move(cb));
    });
  }
}

Toast::Toast(Sdk& sdk) : Module(sdk), show(this, &Toast::send), hide(this, &Toast::send_empty) {}

Value Toast::send(Value message, Value option) {
  if (on_windows()) return {};
  if (on_ios()) return use<HostCalls>().sync_call("toast_open", message.or_else(""), JsonRecord{option});
  return use<HostCalls>().invoke("TOAST_OPEN",
                                 map({{"message", message}, {"option", option.or_else(map())}}));
}

// Hiding sends an empty message the same way as a toast. It calls send directly, so a hook on
// `show` does not see it.
void Toast::send_empty() { send("", {}); }

void Toast::describe(Exports& exports) {
  exports.function("show", show);
  exports.function("hide", hide);
}

Value Loading::show(const Value& option, Callback cb) {
  if (on_android()) return use<HostCalls>().invoke("LOADING_SHOW", map({{"option", option.or_else(map())}}));
  // The iOS call gives its outcome only to the callback, so the function itself returns nil there.
  if (on_ios()) use<HostCalls>().async_call("loading_show", without_arguments(cb), JsonRecord{option});
  return {};
}

Value Loading::dismiss() {
  if (on_android()) return use<HostCalls>().invoke("LOADING_DISMISS");
  if (on_ios()) use<HostCalls>().async_call("loading_dismiss", {});
  return {};
}

void Loading::describe(Exports& exports) {
  exports.function("show", &Loading::show);
  exports.function("dismiss", &Loading::dismiss);
}

}  // namespace vuvodez
