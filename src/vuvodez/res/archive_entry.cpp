#include "vuvodez/res/archive_entry.h"

#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/res/model/res_keys.h"

namespace vuvodez {

namespace {

constexpr std::string_view kFileList = "mivo_bz_resource_file_list.json";

std::optional<ArchiveEntry> named(const Value& name, const Value& md5) {
  if (!name.is_text() || !Path::is_plain_name(name.text())) return std::nullopt;
  return ArchiveEntry{name.text(), md5};
}

}  // namespace

std::optional<ArchiveEntry> first_archive(Sdk& sdk, const Value& res_state, const Value& location) {
  const Value pending = res_state[INFO_TYPE_KEY::TYPE_PENDING_FILE_LIST_INFO];
  if (pending.is_table() && !pending.empty()) {
    const Value first = pending.at(0);
    return named(first[MULTI_TASK_INFO_KEY::KEY_NAME], first[MULTI_TASK_INFO_KEY::KEY_MD5]);
  }
  const auto text = sdk.use<FileSystem>().readfile_fullpath(
      concat(Path::trim_end_separator(location.text_or("")), "/", kFileList));
  const Value list = text ? json::decode(*text) : Value();
  if (!list.is_list() || list.empty()) return std::nullopt;
  const Value first = list.at(0);
  const Value to = first[FILE_LIST_ITEM_KEY::KEY_TO];
  const Value path = to.has_text() ? to : first[FILE_LIST_ITEM_KEY::KEY_FROM];
  if (!path.is_text()) return std::nullopt;
  return named(Path::parent_dir(path.text()).name, first[FILE_LIST_ITEM_KEY::KEY_MD5]);
}

}  // namespace vuvodez
