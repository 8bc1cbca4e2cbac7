#include "vuvodez/runtime/general_tools.h"

#include <memory>

#include "vuvodez/account/user_center/service_calls.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/app_store.h"
#include "vuvodez/runtime/guarded_calls.h"
#include "vuvodez/runtime/lang/lang.h"
#include "vuvodez/runtime/lang/language.h"
#include "vuvodez/runtime/once_copies.h"
#include "vuvodez/runtime/state_machine.h"
#include "vuvodez/runtime/table_tools.h"
#include "vuvodez/runtime/utf8.h"
#include "vuvodez/runtime/version_compare.h"
#include "vuvodez/runtime/xor_cipher.h"

namespace vuvodez {
namespace {

using OptionalText = std::optional<std::string>;

Value new_cipher(std::string key) {
  const Callback apply = Callback::strict([cipher = std::make_shared<XORCipher>(std::move(key))](
                                              std::string_view data) { return cipher->encrypt(data); });
  return map({{"encrypt", apply}, {"decrypt", apply}});
}

// A sequence comes as a text or as a list of byte values.
std::string bytes_of(const Value& sequence) {
  std::string bytes = sequence.text();
  for (const Value& byte : sequence.items()) bytes += static_cast<char>(byte.integer_or(0));
  return bytes;
}

void describe_text_tools(Exports& exports) {
  exports.function("is_text_empty", [](const Value& text) { return text.is_nil() || text == ""; });
  exports.function("version_compare", [](const OptionalText& first, const OptionalText& second) {
    return version_compare(first.value_or(""), second.value_or(""));
  });
  exports.function("verify_utf_char",
                   [](const Value& text) { return text.is_text() ? verify_utf_char(text.text()) : text; });
  exports.function("get_continuous_1_count_of_byte", [](std::optional<uint8_t> byte) {
    return byte ? get_continuous_1_count_of_byte(*byte) : -1;
  });
  exports.function("is_valid_utf8_char", [](const Value& bytes, const Value& length) {
    return is_valid_utf8_char(bytes_of(bytes), length.integer_or(0));
  });
  exports.function("XORCipher.new", &new_cipher);
}

Value scripts_by_language() {
  const Value chinese = map();
  for (const std::string_view country : {"cn", "hk", "tw", "default"})
    chinese.set(country, script_of("zh", country));
  return map({{"zh", chinese}});
}

}  // namespace

void describe_general_tools(Sdk& sdk, Exports& exports) {
  describe_table_tools(exports);
  describe_text_tools(exports);
  exports.include(sdk.use<OnceCopies>());
  exports.include(sdk.use<GuardedCalls>());
  exports.include(sdk.use<AppStoreTools>());
  exports.function("safe_call_cb", [](Callback cb, Args args) { cb.apply(args); });
  exports.function("get_user_ip_info",
                   [&sdk](Callback cb) { sdk.use<UserCenterApi>().get_user_ip_info(cb); });
  exports.function("set_global_log_enable",
                   [&sdk](bool is_on) { sdk.use<StateMachineLog>().set_global_log_enable(is_on); });
  exports.function("lang_util.get_script", [&sdk] { return sdk.use<Lang>().get_script(); });
  exports.constant("lang_util.lang_area_to_script", scripts_by_language());
  exports.constant("fsm", map({{"SYNC", "sync"}, {"ASYNC", "async"}}));
  exports.constant("INNER_LOG_LEVEL", map({{"INFO", 0}, {"DEBUG", 1}, {"WARN", 2}, {"ERROR", 3}}));
}

}  // namespace vuvodez
