#include "vuvodez/vendors/services/crashsdk.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/runtime/utf8.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_crashsdk#";
constexpr std::string_view kChannel = "CRASH_SDK";
// Tells this layer's logs from the native SDK's own.
constexpr std::string_view kLogType = "vuvodez";

Value with_valid_utf8(const Value& value) {
  return value.is_text() ? Value(verify_utf_char(value.text())) : value;
}

}  // namespace

CrashSdk::CrashSdk(Sdk& sdk) : Vendor(sdk, std::string(kChannel), operations_of<CrashSdk>()) {}

void CrashSdk::init(const VendorOptions&, const Callback& cb) {
  use<Log>().debug(kTag, "crashsdk start init!");
  PackageMeta& package = use<PackageMeta>();
  use<Zuvoze>().cast(kChannel, "CAST_INIT_CRASH_SDK",
                     map({{"channel_id", package.get_channel()}, {"game_id", package.get_game_id()}}));
  use<Topics>().subscribe(topic::quarvel::LOGIN, on_login_);
  use<Topics>().subscribe(topic::quarvel::LOGOUT, on_logout_);
  use<Topics>().subscribe(topic::quarvel::EXIT, on_exit_);
  cb(true);
}

void CrashSdk::exit() {
  update_uid("");
  use<Log>().debug(kTag, "接收到quarvel exit事件，退出崩溃SDK");
  use<Zuvoze>().exit(kChannel);
}

void CrashSdk::update_uid(const Value& uid) {
  use<Zuvoze>().cast(kChannel, "CAST_CRASH_SDK_UPDATE_DATA", map({{"uid", uid.or_else("")}}));
}

void CrashSdk::create_custom_log(const Value& level, const Value& message, const Value& stack_trace,
                                 const Value& stack_hash, const Value& extra) {
  if (on_windows()) {
    host().call("error_report", kLogType, level, message, stack_trace, stack_hash, extra);
    return;
  }
  use<Zuvoze>().cast(kChannel, "CAST_CREATE_CUSTOM_LOG",
                     map({{"logType", kLogType},
                          {"logLevel", level},
                          {"errMsg", message},
                          {"stackTrace", stack_trace},
                          {"stackHash", stack_hash},
                          {"extra", extra}}));
}

void CrashSdk::create_custom_log_with_checkutf8(const Value& level, const Value& message,
                                                const Value& stack_trace, const Value& stack_hash,
                                                const Value& extra) {
  create_custom_log(level, with_valid_utf8(message), with_valid_utf8(stack_trace), stack_hash,
                    with_valid_utf8(extra));
}

void CrashSdk::add_header_info(const Value& key, const Value& value) {
  add_info("CAST_ADD_HEADER_INFO", key, value);
}

void CrashSdk::add_cached_info(const Value& key, const Value& value) {
  add_info("CAST_ADD_CACHED_INFO", key, value);
}

void CrashSdk::add_info(std::string_view command, const Value& key, const Value& value) {
  require(key.is_text(), "key must be string");
  require(value.is_text(), "value must be string");
  use<Zuvoze>().cast(kChannel, command, map({{"key", key}, {"value", value}}));
}

void CrashSdk::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.function("create_custom_log", &CrashSdk::create_custom_log);
  exports.function("create_custom_log_with_checkutf8", &CrashSdk::create_custom_log_with_checkutf8);
  exports.function("add_header_info", &CrashSdk::add_header_info);
  exports.function("add_cached_info", &CrashSdk::add_cached_info);
}

}  // namespace vuvodez
