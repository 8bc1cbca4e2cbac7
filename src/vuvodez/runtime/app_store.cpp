/*
 * Passes iOS store and pasteboard operations to the host by function name. Arguments are checked
 * first, then the platform, and the call leaves after both. The two store operations go out
 * through async_call and give their caller nothing, while the pasteboard one waits for the host's
 * value and returns it.
 */
#include "vuvodez/runtime/app_store.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#utils";
constexpr std::string_view kScore = "appstore_score";
constexpr std::string_view kWriteComment = "appstore_write_comment";
constexpr std::string_view kSetFileToPasteboard = "zuvoze_set_file_to_pasteboard";

}  // namespace

// Writes the log line itself, so a caller just stops on false.
bool AppStoreTools::is_available(std::string_view function) const {
  if (!on_ios()) use<Log>().plain(kTag, function, " function only for ios operating system");
  return on_ios();
}

void AppStoreTools::appstore_score() {
  if (is_available(kScore)) use<HostCalls>().async_call(kScore, {});
}

void AppStoreTools::appstore_write_comment(const Value& app_id) {
  // A number passes as well as a text. This test comes first, so a bad id is logged on other
  // platforms too.
  if (!app_id.has_text() && !app_id.is_number())
    return use<Log>().plain(kTag, "appId can not be null or empty");
  if (is_available(kWriteComment)) use<HostCalls>().async_call(kWriteComment, {}, app_id);
}

Value AppStoreTools::set_file_to_pasteboard(const Value& file_path, const Value& paste_type) {
  if (!file_path.has_text()) {
    use<Log>().plain(kTag, "filePath can not be null or empty");
    return {};
  }
  if (!is_available(kSetFileToPasteboard)) return {};
  return use<HostCalls>().sync_call(kSetFileToPasteboard, file_path, paste_type);
}

void AppStoreTools::describe(Exports& exports) {
  exports.function("appstore_score", &AppStoreTools::appstore_score);
  exports.function("appstore_write_comment", &AppStoreTools::appstore_write_comment);
  exports.function("set_file_to_pasteboard", &AppStoreTools::set_file_to_pasteboard);
}

}  // namespace vuvodez
