#include "vuvodez/res/model/local_res_store.h"

#include "vuvodez/libs/path.h"

namespace vuvodez {

// TODO(res): the local store; until it is built nothing is read or written.

namespace {
constexpr std::string_view kRoot = "vuvodez_res/";
}  // namespace

bool LocalResStore::is_valid_res_name(std::string_view name) {
  return Path::is_plain_name(name) && name.find_first_of("\r\n") == std::string_view::npos;
}

bool LocalResStore::is_valid_value_name(const Value& name) {
  return name.has_text() && is_valid_res_name(name.text());
}

std::string LocalResStore::static_get_app_ext_file_dir() { return {}; }
FileStatus LocalResStore::static_is_file_exists(std::string_view) { return {}; }

std::string LocalResStore::static_get_res_path(std::string_view name_space, std::string_view res_key) {
  return std::string(kRoot) + std::string(name_space) + "/" + std::string(res_key) + "/";
}

std::string LocalResStore::static_get_res_storage_rela_path(std::string_view name_space,
                                                            std::string_view res_key) {
  return static_get_res_path(name_space, res_key);
}

std::pair<bool, std::string> LocalResStore::static_ensure_res_path(std::string_view, std::string_view) {
  return {false, {}};
}

std::string LocalResStore::static_get_namespace_config_path(std::string_view name_space) {
  return std::string(kRoot) + std::string(name_space) + "/config";
}

std::string LocalResStore::static_get_namespace_arr_config_path() {
  return std::string(kRoot) + "namespace_config";
}

std::pair<std::string, std::string> LocalResStore::static_get_using_res_config_path(
    std::string_view name_space, std::string_view res_key) {
  const std::string dir = static_get_res_path(name_space, res_key);
  return {dir + "config", dir};
}

std::pair<std::string, std::string> LocalResStore::static_get_downloading_config_path(
    std::string_view name_space, std::string_view res_key) {
  const std::string dir = static_get_res_path(name_space, res_key);
  return {dir + "dl_config", dir};
}

std::optional<std::string> LocalResStore::static_get_res_version_path(const Value&, const Value&,
                                                                      const Value&) {
  return std::nullopt;
}

std::optional<std::string> LocalResStore::static_get_res_version_rela_path(const Value&, const Value&,
                                                                           const Value&) {
  return std::nullopt;
}

Value LocalResStore::static_load_all_local_namespace_res() { return map(); }
Value LocalResStore::static_get_all_local_namespace_res() { return map(); }
Value LocalResStore::static_get_local_res_state(const Value&, const Value&) { return {}; }
void LocalResStore::static_update_cached_res_info(const Value&, const Value&, const Value&, const Value&,
                                                  const Value&) {}
void LocalResStore::static_update_cached_res_info_by_type(const Value&, const Value&, std::string_view,
                                                          const Value&) {}
void LocalResStore::static_save_downloading_res_info(const Value&, const Value&, const Value&, const Value&) {
}

}  // namespace vuvodez
