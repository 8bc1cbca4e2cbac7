#include "vuvodez/cloud_game/download_utils.h"

#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_install_pkg_manager.h"
#include "vuvodez/cloud_game/odr/demand_res_manager.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/platform/file_stream.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_game#download_utils";

std::optional<std::string> read_whole(const std::string& path) {
  FileStream stream(path, FileStream::Mode::kRead);
  if (!stream) return std::nullopt;
  return stream.read(static_cast<size_t>(std::max<int64_t>(stream.size(), 0)));
}

}  // namespace

void DownloadUtils::init(std::string_view download_folder) {
  download_folder_ = std::string(download_folder);
  finish_flg_folder_ = get_parent_folder(download_folder);
  if (on_windows()) {
    std::string folder(download_folder);
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    use<FileSystem>().process_make_dirs(folder);
  }
}

// TODO(cloud_game): the transfer of one file with its retries, pause and speed meter; until it stands
// every download fails.
void DownloadUtils::down_file(const Value& url, const Value& file, Callback ok_cb, Callback fail_cb,
                              const Value& file_size, const Value& file_md5, Callback on_download_progress) {
  fail_cb(-1, "downloads are not built");
}

void DownloadUtils::down_file_by_urls(const Value& urls, Callback ok_cb, Callback fail_cb) {
  const Value last = urls.at(urls.size() == 0 ? 0 : urls.size() - 1);
  fail_cb(concat("can't find file:", split_url(last.text()).second));
}

std::pair<std::string, std::string> DownloadUtils::split_url(std::string_view full_url) {
  const size_t slash = full_url.rfind('/');
  if (slash == std::string_view::npos) return {"", std::string(full_url)};
  return {std::string(full_url.substr(0, slash + 1)), std::string(full_url.substr(slash + 1))};
}

std::string DownloadUtils::get_parent_folder(std::string_view path) {
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return split_url(path).first;
}

bool DownloadUtils::check_file_valid(std::string_view path, const Value& file_size) {
  // The size counts on every system: a cut body must not pass as a complete file.
  FileStream stream{std::string(path), FileStream::Mode::kRead};
  if (!stream) return false;
  return file_size.number() && static_cast<double>(stream.size()) == *file_size.number();
}

bool DownloadUtils::is_file_exist(std::string_view file) {
  if (!download_folder_) return false;
  return static_cast<bool>(FileStream(*download_folder_ + std::string(file), FileStream::Mode::kRead));
}

std::optional<std::string> DownloadUtils::read_file_content(std::string_view file) {
  if (!download_folder_) return std::nullopt;
  return read_whole(*download_folder_ + std::string(file));
}

void DownloadUtils::create_empty_file(std::string_view file) {
  if (!download_folder_) return;
  FileStream(*download_folder_ + std::string(file), FileStream::Mode::kReplace).close();
}

Values DownloadUtils::get_file_content(std::string_view file_path) {
  const auto text = read_whole(std::string(file_path));
  if (!text || text->empty()) return {};
  const Value decoded = json::decode(*text);
  if (decoded.is_nil()) return {};
  return {decoded, *text};
}

void DownloadUtils::set_donwload_pause(bool is_pause) {
  paused_ = is_pause;
  pause_listener_(is_pause);
}

Value DownloadUtils::state_record(std::string_view state) {
  return map(
      {{CLOUD_STATE_KEY::STATE, state}, {CLOUD_STATE_KEY::VERSION_NAME, use<Sysinfo>().app_version_name()}});
}

void DownloadUtils::set_finish_down_assets() { res_state_.set(state_record(CLOUD_RES_STATE::FINISH)); }

void DownloadUtils::set_not_finish_down_assets() {
  res_state_.set(state_record(CLOUD_RES_STATE::DOWNLOADING));
}

void DownloadUtils::check_assets_down_state(Callback cb) {
  const Value stored = table_or_empty(res_state_.get());
  const Value version = use<Sysinfo>().app_version_name();
  Value record;
  if (stored.empty()) {
    const bool flagged = (finish_flg_folder_ && FileStream(*finish_flg_folder_ + std::string(kFinishFlag),
                                                           FileStream::Mode::kRead)) ||
                         is_file_exist(kFinishFlag);
    record = state_record(flagged ? CLOUD_RES_STATE::UPDATING : CLOUD_RES_STATE::DOWNLOADING);
    backup_clear_game_res_config_files();
  } else if (stored[CLOUD_STATE_KEY::VERSION_NAME] != version) {
    const Value state = stored[CLOUD_STATE_KEY::STATE];
    const bool updating = state == CLOUD_RES_STATE::FINISH || state == CLOUD_RES_STATE::UPDATING;
    record = state_record(updating ? CLOUD_RES_STATE::UPDATING : CLOUD_RES_STATE::DOWNLOADING);
    backup_clear_game_res_config_files();
  } else {
    record = stored;
  }
  res_state_.set(record);
  last_state_ = record;
  cb(record);
}

void DownloadUtils::check_pkg_install_state(Callback cb) {
  const bool installed = use<CloudInstallPkgManager>().is_pkg_installed();
  cb(state_record(installed ? CLOUD_RES_STATE::FINISH : CLOUD_RES_STATE::DOWNLOADING));
}

void DownloadUtils::check_assets_down_state_odr(Callback cb) {
  const Value tags = list();
  for (const Value::Entry& group : table_or_empty(use<CloudConfig>().ODRConfig).entries()) {
    if (!group.value.is_table()) continue;
    for (const Value& item : group.value.items()) {
      if (item[ODR_TAG_CONFIG_KEYS::NAME].has_text()) tags.push(item[ODR_TAG_CONFIG_KEYS::NAME]);
    }
  }
  use<DemandResManager>().check_res_available(tags, [this, cb](bool available) {
    const bool finished = available || check_odr_download_finish();
    cb(state_record(finished ? CLOUD_RES_STATE::FINISH : CLOUD_RES_STATE::DOWNLOADING));
  });
}

void DownloadUtils::save_odr_download_finish() {
  odr_state_.set(map({{"cloud_game_odr_download_state", true}}));
}

bool DownloadUtils::check_odr_download_finish() {
  return odr_state_.get()["cloud_game_odr_download_state"].is_true();
}

void DownloadUtils::remove_game_res_config_files() {
  if (download_folder_) FileStream::remove(*download_folder_ + std::string(RES_FILE_LIST));
  remote_url_.set("");
}

Value DownloadUtils::check_game_res_config_files() {
  if (download_folder_ && is_file_exist(RES_FILE_LIST)) {
    return map({{"res_file_list", *download_folder_ + std::string(RES_FILE_LIST)},
                {"remote_res_url", remote_url_.get()}});
  }
  remove_game_res_config_files();
  return map();
}

void DownloadUtils::backup_clear_game_res_config_files() {
  if (const auto list = read_file_content(RES_FILE_LIST)) {
    const std::string backup = *download_folder_ + get_backup_file_name(RES_FILE_LIST);
    FileStream::remove(backup);
    FileStream stream(backup, FileStream::Mode::kReplace);
    if (!stream.write(*list)) use<Log>().warn(kTag, "the file list could not be backed up");
    stream.close();
  }
  remove_game_res_config_files();
}

std::string DownloadUtils::get_os() { return on_android() ? "android" : on_windows() ? "windows" : "ios"; }

void DownloadUtils::describe(Exports& exports) {
  exports.constant("CLOUD_RES_STATE", map({{"FINISH", CLOUD_RES_STATE::FINISH},
                                           {"DOWNLOADING", CLOUD_RES_STATE::DOWNLOADING},
                                           {"UPDATING", CLOUD_RES_STATE::UPDATING},
                                           {"DISABLE", CLOUD_RES_STATE::DISABLE}}));
  exports.constant("STATE_KEY",
                   map({{"STATE", CLOUD_STATE_KEY::STATE}, {"VERSION_NAME", CLOUD_STATE_KEY::VERSION_NAME}}));
  exports.constant("RES_FILE_LIST", RES_FILE_LIST);
  exports.function("init", [this](std::string folder) { init(folder); });
  exports.function("down_file", &DownloadUtils::down_file);
  exports.function("down_file_by_urls", &DownloadUtils::down_file_by_urls);
  exports.function("split_url", [](std::string url) {
    const auto [base, name] = split_url(url);
    return Values{base, name};
  });
  exports.function("get_parent_folder", [](std::string path) { return get_parent_folder(path); });
  exports.function("check_file_valid",
                   [this](std::string path, Value size) { return check_file_valid(path, size); });
  exports.function("is_file_exist", [this](std::string file) { return is_file_exist(file); });
  exports.function("read_file_content", [this](std::string file) { return Value(read_file_content(file)); });
  exports.function("create_empty_file", [this](std::string file) { create_empty_file(file); });
  exports.function("get_file_content", [this](std::string path) { return get_file_content(path); });
  exports.function("set_donwload_pause", &DownloadUtils::set_donwload_pause);
  exports.function("is_download_paused", &DownloadUtils::is_download_paused);
  exports.function("register_download_pause_listener", &DownloadUtils::register_download_pause_listener);
  exports.function("register_download_speed_changed", &DownloadUtils::register_download_speed_changed);
  exports.function("set_finish_down_assets", &DownloadUtils::set_finish_down_assets);
  exports.function("set_not_finish_down_assets", &DownloadUtils::set_not_finish_down_assets);
  exports.function("check_assets_down_state", &DownloadUtils::check_assets_down_state);
  exports.function("current_assets_down_state", &DownloadUtils::current_assets_down_state);
  exports.function("check_pkg_install_state", &DownloadUtils::check_pkg_install_state);
  exports.function("check_assets_down_state_odr", &DownloadUtils::check_assets_down_state_odr);
  exports.function("save_odr_download_finish", &DownloadUtils::save_odr_download_finish);
  exports.function("check_odr_download_finish", &DownloadUtils::check_odr_download_finish);
  exports.function("remove_game_res_config_files", &DownloadUtils::remove_game_res_config_files);
  exports.function("check_game_res_config_files", &DownloadUtils::check_game_res_config_files);
  exports.function("backup_clear_game_res_config_files", &DownloadUtils::backup_clear_game_res_config_files);
  exports.function("get_backup_file_name", [](std::string name) { return get_backup_file_name(name); });
  exports.function("get_os", &DownloadUtils::get_os);
}

}  // namespace vuvodez
