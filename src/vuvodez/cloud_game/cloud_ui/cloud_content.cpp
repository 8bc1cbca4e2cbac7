/*
 * Supplies the failing defaults behind the cloud dialog content sets. A C++ call to a virtual
 * method that a set does not override, and a call by exported name, both end in the same thrown
 * Error carrying the operation's name. The export helpers register one throwing function per name,
 * and a separate helper builds the error code text.
 */
#include "vuvodez/cloud_game/cloud_ui/cloud_content.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

// The noreturn mark lets the Value-returning defaults below end in this call without a return
// statement.
[[noreturn]] void unimplemented(std::string_view operation) {
  throw Error(concat(operation, " unimplemented"));
}

// The operations of the interface, in its order.
constexpr std::string_view kOperations[] = {
    "show_flash_screen",
    "get_storage_error",
    "get_mobile_network_tips",
    "get_download_finish",
    "stop_cloud_game_with_finish_download",
    "stop_cloud_game_by_server_and_download_finish",
    "stop_cloud_game_by_server",
    "network_error",
    "network_error_retry",
    "cloud_error",
    "cloud_error_without_download",
    "set_download_progress",
};

void describe_unimplemented(Exports& exports, std::string_view operation) {
  // Registering does not throw; the error comes when the exported function is called, whatever its
  // arguments. The lambda copies only the view, so the characters of the name must outlive it, as
  // string literals do.
  exports.function(operation, [operation](Args) { unimplemented(operation); });
}

}  // namespace

// These defaults are not pure virtual, so a set overrides just what it offers. Callbacks passed to
// them are dropped without being called.
void CloudContent::show_flash_screen() { unimplemented("show_flash_screen"); }
Value CloudContent::get_storage_error(Callback) { unimplemented("get_storage_error"); }
Value CloudContent::get_mobile_network_tips(const Value&, bool, Callback) {
  unimplemented("get_mobile_network_tips");
}
Value CloudContent::get_download_finish(bool, bool) { unimplemented("get_download_finish"); }
Value CloudContent::stop_cloud_game_with_finish_download() {
  unimplemented("stop_cloud_game_with_finish_download");
}
Value CloudContent::stop_cloud_game_by_server_and_download_finish() {
  unimplemented("stop_cloud_game_by_server_and_download_finish");
}
Value CloudContent::stop_cloud_game_by_server(Callback) { unimplemented("stop_cloud_game_by_server"); }
Value CloudContent::network_error(const Value&, const Value&) { unimplemented("network_error"); }
Value CloudContent::network_error_retry(const Value&, const Value&, Callback) {
  unimplemented("network_error_retry");
}
Value CloudContent::cloud_error(const Value&, const Value&, bool, Callback, Callback) {
  unimplemented("cloud_error");
}
Value CloudContent::cloud_error_without_download(const Value&, const Value&, bool) {
  unimplemented("cloud_error_without_download");
}
void CloudContent::set_download_progress(double, double) { unimplemented("set_download_progress"); }

void describe_unimplemented(Exports& exports, std::initializer_list<std::string_view> operations) {
  // A single name selects the file-local overload, so this does not recurse.
  for (const std::string_view operation : operations) describe_unimplemented(exports, operation);
}

void describe_cloud_content_interface(Exports& exports) {
  // A new virtual method needs its name in kOperations too, or it is not exported here.
  for (const std::string_view operation : kOperations) describe_unimplemented(exports, operation);
}

std::string error_suffix(std::string_view pattern, const Value& error_type, const Value& error_code) {
  // Nil becomes an empty string before formatting, so the pattern still receives two parts: with a
  // "(type-code)" pattern, nil and 7 give "(-7)".
  const auto part = [](const Value& value) { return value.is_nil() ? std::string() : to_text(value); };
  return format_text(pattern, {part(error_type), part(error_code)});
}

}  // namespace vuvodez
