// The plain commands of the home-market channel SDK, exported by `vendors.kesgames`. Records pass unchanged
// in both directions. A callback answers as the bridge does (zuvoze.h), and so never on Windows.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/callback.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class KesgamesCommands final : public Module {
 public:
  using Module::Module;

  // --- Questions. Each gives nil when the channel SDK does not answer. ---

  // The version of the channel SDK, or "".
  std::string get_ft_version();
  // Whether the package is for the publishing label's own channel, and that label's account brand.
  bool is_for_orvani();
  std::string get_orvani_brand();

  Value get_device_id() { return ask("SYNC_GET_DEVICE_ID"); }
  Value pzdid() { return ask("SYNC_PZDID")["value"]; }
  Value channel_id() { return ask("SYNC_GET_CHANNELID")["value"]; }
  Value sub_channel_id() { return ask("SYNC_GET_SUB_CHANNELID")["value"]; }
  // Android only.
  Value get_push_token() { return ask("SYNC_GET_PUSH_TOKEN"); }

  // --- Reports ---

  void game_started(const Value& info) { tell("CAST_GAME_STARTED", info); }
  void create_role(const Value& info) { tell("CAST_CREATE_ROLE", info); }
  void role_level_up(const Value& info) { tell("CAST_ROLE_LEVEL_UP", info); }
  void gift_code(const Value& info) { tell("CAST_GIFT_CODE", info); }
  // Off Android the remark travels as JSON text.
  void game_event(const Value& id, const Value& remark);

  // --- The channel SDK's own screens and services ---

  void investigation(Callback cb) { request("ASYNC_INVESTIGATION", {}, cb); }
  void call_web_view(const Value& info, Callback cb) { request("ASYNC_CALL_WEB_VIEW", info, cb); }
  void open_customer_service() { tell("CAST_SHOW_CUSTOMER_SERVICE_WEB"); }
  void qrcode_scan() { tell("CAST_QRCODE_SCAN"); }
  void add_local_notification(const Value& title, const Value& content, const Value& date, const Value& hour,
                              const Value& min);
  void clean_local_notification() { tell("CAST_CLEAR_LOCAL_NOTIFICATION"); }
  // Not on Android.
  void record_start(Callback cb) { request("ASYNC_RECORD_START", {}, cb); }
  void record_stop(Callback cb) { request("ASYNC_RECORD_STOP", {}, cb); }
  void order_retry() { tell("CAST_ORDER_RETRY"); }
  void boradcast() { tell("CAST_BORADCAST"); }

  // --- The payment app's authorisation ---

  // False when the channel SDK does not say.
  Value is_support_kes_auth() { return ask("SYNC_IS_SUPPORT_KESPAY_AUTH")["value"].or_else(false); }
  // cb(true, the result in Android's text form) or cb(false).
  void kes_auth(const Value& auth_info, Callback cb);

  // What the packaging tool wrote under that key: cb(true, value), or cb(false), as always off Android.
  void read_apk_channel_extra_info(const Value& key, Callback cb);

  // A command that one OS lacks is not exported there.
  void describe(Exports& exports) override;

 private:
  Value ask(std::string_view command);
  void tell(std::string_view command, const Value& params = {});
  void request(std::string_view command, const Value& params, const Callback& cb);
};

}  // namespace vuvodez
