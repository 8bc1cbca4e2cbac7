// The commands of the native push SDK. An asynchronous one hands on the bridge's answer, cb(true, body) or
// cb(false, code, body), and is not retried; a PC answers cb(false, -1, {msg}) at the next tick.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

inline constexpr std::string_view kOwnPushLogTag = "v_push#";

class NativePush final : public Module {
 public:
  static constexpr std::string_view kChannel = "PUSH";
  // What a tag hangs on.
  static constexpr int DEVICE_TARGET = 1, ACCOUNT_TARGET = 2, ALIAS_TARGET = 3;

  using Module::Module;

  void turn_on_push();
  void turn_off_push();

  // Shown by the push SDK, not by the host as those of the push front are. No id comes back.
  void add_local_notification(const Value& title, const Value& content, const Value& calendar,
                              const Value& ext, const Value& config);
  void remove_local_notification(const Value& notify_id);

  void bind_account(const Value& account, Callback cb);
  void unbind_account(const Value& account, Callback cb = {});
  void add_alias(const Value& alias, Callback cb = {});
  // Without an alias, every alias of the device goes.
  void remove_alias(const Value& alias = {}, Callback cb = {});
  // `tags` is a list of texts.
  void bind_tag(const Value& target, const Value& tags, const Value& alias = {}, Callback cb = {});
  void unbind_tag(const Value& target, const Value& tags, const Value& alias = {}, Callback cb = {});

  // The SDK's application key as text; nil where there is none.
  Value app_key();

  void describe(Exports& exports) override;

 private:
  void call(std::string_view api, std::string_view command, const Value& params, Callback cb);
  Value ask_app_key();

  Value app_key_;
};

}  // namespace vuvodez
