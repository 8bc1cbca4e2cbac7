#include "vuvodez/cloud_game/cloud_ui/cloud_content.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

[[noreturn]] void unimplemented(std::string_view operation) {
  throw Error(concat(operation, " unimplemented"));
}

}  // namespace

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

std::string error_suffix(std::string_view pattern, const Value& error_type, const Value& error_code) {
  const auto part = [](const Value& value) { return value.is_nil() ? std::string() : to_text(value); };
  return format_text(pattern, {part(error_type), part(error_code)});
}

}  // namespace vuvodez
