#include "vuvodez/vendors/home/kesgames_commands.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/home/channel_messages.h"
#include "vuvodez/vendors/home/kesgames.h"
#include "vuvodez/vendors/home/kesgames_config.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_kesgames#commands";

// The text that the Android channel SDK gives for the payment app's authorisation.
std::string android_auth_text(const Value& reply) {
  std::string result;
  for (const Value::Entry& entry : table_or_empty(reply["result"]).sorted_entries()) {
    if (!result.empty()) result += '&';
    result += concat(text_of(entry.key), "=\"", text_of(entry.value), "\"");
  }
  return concat("resultStatus={", text_of(reply["resultStatus"]), "};memo={};result={", result, "}");
}

}  // namespace

Value KesgamesCommands::ask(std::string_view command) {
  return use<Zuvoze>().sync_call(kKesgamesChannel, command, map());
}

void KesgamesCommands::tell(std::string_view command, const Value& params) {
  use<Zuvoze>().cast(kKesgamesChannel, command, table_or_empty(params), {});
}

void KesgamesCommands::request(std::string_view command, const Value& params, const Callback& cb) {
  use<Zuvoze>().answered_async_call(kKesgamesChannel, command, table_or_empty(params), {}, cb);
}

std::string KesgamesCommands::get_ft_version() { return use<KesgamesConfig>().get_ft_version(); }

bool KesgamesCommands::is_for_orvani() { return use<KesgamesConfig>().is_for_orvani(); }

std::string KesgamesCommands::get_orvani_brand() {
  std::string brand = use<KesgamesConfig>().get_orvani_brand();
  use<Log>().info(kTag, "orvani brand: ", brand);
  return brand;
}

void KesgamesCommands::game_event(const Value& id, const Value& remark) {
  const Value sent =
      on_android() ? remark.or_if_nil("") : Value(remark.is_nil() ? "{}" : json::encode(remark));
  tell("CAST_GAME_EVENT", map({{"event_id", id}, {"remark", sent}}));
}

void KesgamesCommands::add_local_notification(const Value& title, const Value& content, const Value& date,
                                              const Value& hour, const Value& min) {
  tell("CAST_ADD_LOCAL_NOTIFICATION",
       map({{"title", title}, {"content", content}, {"date", date}, {"hour", hour}, {"min", min}}));
}

void KesgamesCommands::kes_auth(const Value& auth_info, Callback cb) {
  request(on_android() ? "ASYNC_KESPAY_AUTH_V2" : "ASYNC_KESPAY_AUTH", map({{"auth_info", auth_info}}),
          [this, cb](bool ok, const Value& body) {
            if (ok && on_ios()) {
              cb(true, android_auth_text(table_or_empty(body)));
            } else if (ok && body.has("result")) {
              cb(true, body["result"]);
            } else {
              if (ok) use<Log>().error(kTag, "kes_auth: the reply has no result");
              cb(false);
            }
          });
}

void KesgamesCommands::read_apk_channel_extra_info(const Value& key, Callback cb) {
  if (!on_android()) {
    use<Log>().warn(kTag, "read_apk_channel_extra_info, not implemented!");
    cb(false);
    return;
  }
  request("ASYNC_READ_APK_CHANNEL_EXTRA_INFO", map({{"channel_extra_info_key", key}}),
          [this, cb](bool ok, const Value& body) {
            if (ok && body.has("result")) {
              cb(true, body["result"]);
            } else {
              use<Log>().warn(kTag, "read_apk_channel_extra_info failed");
              cb(false);
            }
          });
}

void KesgamesCommands::describe(Exports& exports) {
  exports.function("investigation", &KesgamesCommands::investigation);
  exports.function("game_started", &KesgamesCommands::game_started);
  exports.function("get_device_id", &KesgamesCommands::get_device_id);
  exports.function("add_local_notification", &KesgamesCommands::add_local_notification);
  exports.function("clean_local_notification", &KesgamesCommands::clean_local_notification);
  exports.function("pzdid", &KesgamesCommands::pzdid);
  exports.function("channel_id", &KesgamesCommands::channel_id);
  exports.function("sub_channel_id", &KesgamesCommands::sub_channel_id);
  exports.function("get_ft_version", &KesgamesCommands::get_ft_version);
  exports.function("open_customer_service", &KesgamesCommands::open_customer_service);
  exports.function("create_role", &KesgamesCommands::create_role);
  exports.function("role_level_up", &KesgamesCommands::role_level_up);
  exports.function("gift_code", &KesgamesCommands::gift_code);
  exports.function("call_web_view", &KesgamesCommands::call_web_view);
  exports.function("qrcode_scan", &KesgamesCommands::qrcode_scan);
  exports.function("is_support_kes_auth", &KesgamesCommands::is_support_kes_auth);
  exports.function("game_event", &KesgamesCommands::game_event);
  exports.function("kes_auth", &KesgamesCommands::kes_auth);
  exports.function("read_apk_channel_extra_info", &KesgamesCommands::read_apk_channel_extra_info);
  exports.function("is_for_orvani", &KesgamesCommands::is_for_orvani);
  exports.function("get_orvani_brand", &KesgamesCommands::get_orvani_brand);
  if (on_android()) {
    exports.function("get_push_token", &KesgamesCommands::get_push_token);
  } else {
    exports.function("record_start", &KesgamesCommands::record_start);
    exports.function("record_stop", &KesgamesCommands::record_stop);
    exports.function("order_retry", &KesgamesCommands::order_retry);
    exports.function("boradcast", &KesgamesCommands::boradcast);
  }
}

}  // namespace vuvodez
