#include "vuvodez/runtime/facade_services.h"

#include "vuvodez/account/user_center/service_calls.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/platform/device_features.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/res/model_factory.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/storage_guard.h"
#include "vuvodez/vendors/services/crashsdk.h"
#include "vuvodez/webview/web.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#vuvodez";

constexpr int kSavedToAlbum = 1;
enum class AlbumFailure { kNotSupported = -1, kInvalidParams = -2, kNoFile = -4, kNotSaved = -8 };

Value album_failure(AlbumFailure failure, std::string_view message) {
  return map({{"code", static_cast<int>(failure)}, {"msg", message}});
}

void report(const Callback& cb, AlbumFailure failure, std::string_view message) {
  cb(false, album_failure(failure, message));
}

// A save answers once its image is in the album, at a later tick; so does a failure found inside the call.
void refuse(HostCalls& calls, const Callback& cb, AlbumFailure failure, std::string_view message) {
  calls.answer_later(cb, {false, album_failure(failure, message)});
}

std::string download_failure(const Value& code, const Value& message) {
  return concat("download fail, code:", code, ",msg:", message);
}

void report_failed_download(const Callback& cb, const Value& code, const Value& message) {
  report(cb, AlbumFailure::kNoFile, download_failure(code, message));
}

}  // namespace

void FacadeServices::open_webview(const Value& url, const Value& hosts, const Value& params,
                                  const Value& screen_orientation, Callback on_js_callback,
                                  Callback on_close_callback) {
  use<Log>().debug(kTag, "open_webview, url:", url);
  use<Web>().open_webview(url, hosts, params, screen_orientation, on_js_callback, on_close_callback);
}

void FacadeServices::open_webview_with_options(const Value& url, const Value& hosts, const Value& params,
                                               const Value& options, Callback on_js_callback,
                                               Callback on_close_callback) {
  use<Log>().debug(kTag, "open_webview, url:", url);
  use<Web>().open_webview_with_options(url, hosts, params, options, on_js_callback, on_close_callback);
}

void FacadeServices::capture_webview(Callback callback) { use<Web>().capture_webview(callback); }

void FacadeServices::loadstring(const Value& text) const {
  if (text.is_nil() || text == "") return;
  use<Log>().debug(kTag, "loadstring fail: ", "the SDK runs no script code");
}

void FacadeServices::kill_game_process() {
  use<CrashSdk>().exit();
  use<DeviceFeatures>().kill_app();
}

bool FacadeServices::is_override_install_startup() {
  if (is_override_install_) {
    use<Log>().debug(kTag, "is_override_install_startup:", *is_override_install_);
    return *is_override_install_;
  }
  const Value current = use<Sysinfo>().app_version_name();
  const Value last = last_version_name_.get();
  last_version_name_.set(current);
  is_override_install_ = current != last;
  use<Log>().debug(kTag, "is_override_install_startup:", *is_override_install_, ", last version name:", last,
                   ", current version name:", current);
  return *is_override_install_;
}

bool FacadeServices::is_scan_pkg() {
  if (!is_scan_pkg_) is_scan_pkg_ = use<Config>().has_vendor_config("MIVO_SCAN");
  return *is_scan_pkg_;
}

void FacadeServices::get_pre_order_status(Callback cb) {
  if (const Value stored = pre_order_.get(); !stored.empty()) return check_reservation(stored, cb);
  use<DeviceFeatures>().get_pre_order_items(
      [this, cb](bool succ, const Value& platform, const Value& items_or_code, const Value& message) {
        if (succ) return take_pre_order_items(platform, items_or_code, cb);
        use<Log>().debug(kTag, "get pre-order status fail: ", items_or_code.or_else(-1),
                         ", msg: ", message.or_else(""));
        cb(false);
      });
}

void FacadeServices::take_pre_order_items(const Value& platform, const Value& items, Callback cb) {
  const Value pre_order = map({{"platform", platform}, {"items", items.empty() ? list() : items}});
  if (items.empty()) {
    use<Log>().debug(kTag, "get pre-order status succ: purchase items empty");
    cb(true, false);
  } else {
    check_reservation(pre_order, cb);
  }
  pre_order_.set(pre_order);
}

void FacadeServices::check_reservation(const Value& pre_order, Callback cb) {
  use<UserCenterApi>().get_pre_order_status(
      pre_order["platform"], pre_order["items"], [cb](bool succ, const Value& data) {
        succ ? cb(true, data["isReserveUser"].or_else(false)) : cb(false);
      });
}

void FacadeServices::save_image_to_album(const Value& params, Callback cb) {
  if (on_windows()) return refuse(use<HostCalls>(), cb, AlbumFailure::kNotSupported, "not support");
  const Value type = params["type"];
  const Value data = params["data"];
  if ((type != "url" && type != "base64") || !data.has_text()) {
    return refuse(use<HostCalls>(), cb, AlbumFailure::kInvalidParams, "invalid params");
  }
  const std::string file_name = album_file_name();
  // The name is taken until the save answers; no other save in between may write it.
  const Callback answer = [this, file_name, cb](Args results) {
    album_files_.erase(file_name);
    return cb.apply(results);
  };
  if (type == "url") return download_to_album(data.text(), file_name, answer);
  write_to_album(data.text(), file_name, answer);
}

std::string FacadeServices::album_file_name() {
  int64_t number = sdk().wall_time() * 1000 + sdk().random(1, 1000);
  const std::string& folder = use<FileSystem>().get_ext_file_dir();
  std::string name = to_text(number);
  while (album_files_.contains(name) ||
         (!folder.empty() && use<File>().exists_fullpath(concat(folder, '/', name)))) {
    name = to_text(++number);
  }
  album_files_.insert(name);
  return name;
}

void FacadeServices::download_to_album(const std::string& url, const std::string& file_name, Callback cb) {
  const Callback on_state = [this, cb](std::string_view state, const Value& record) {
    if (state == "downloading") return;
    if (state == "complete") return move_to_album(record["file_path"].text(), cb);
    report_failed_download(cb, record["err_code"], record["err_msg"]);
  };
  const HttpResModel::Creation created = use<ResModelFactory>()
                                             .get_http_res_model("image_downloader")
                                             .create_task(url, map({{"name", file_name}}), {}, on_state);
  if (!created.task) {
    return refuse(use<HostCalls>(), cb, AlbumFailure::kNoFile,
                  download_failure(created.code, created.message));
  }
  created.task->start_download();
}

void FacadeServices::write_to_album(const std::string& base64, const std::string& file_name, Callback cb) {
  const FileResult written =
      use<FileSystem>().writefile(file_name, base64, /*append=*/false, /*is_b64=*/true);
  if (!written) return refuse(use<HostCalls>(), cb, AlbumFailure::kNoFile, "save file failed");
  move_to_album(written.path, cb);
}

void FacadeServices::move_to_album(const std::string& path, Callback cb) {
  if (path.empty())
    return refuse(use<HostCalls>(), cb, AlbumFailure::kNoFile, "save file failed,invalid file path");
  // The host removes the temporary file once the album has it, where the storage guard lets it go.
  const bool need_delete = use<StorageGuard>().may_remove(path, kTag);
  use<DeviceFeatures>().save_to_album(path, need_delete, [cb](const Value& reply) {
    if (reply["code"] != kSavedToAlbum) return report(cb, AlbumFailure::kNotSaved, "save albums failed");
    cb(true);
  });
}

void FacadeServices::describe(Exports& exports) {
  exports.function("open_webview", &FacadeServices::open_webview);
  exports.function("open_webview_with_options", &FacadeServices::open_webview_with_options);
  exports.function("capture_webview", &FacadeServices::capture_webview);
  exports.function("loadstring", &FacadeServices::loadstring);
  exports.function("kill_game_process", &FacadeServices::kill_game_process);
  exports.function("is_override_install_startup", &FacadeServices::is_override_install_startup);
  exports.function("is_scan_pkg", &FacadeServices::is_scan_pkg);
  exports.function("get_url_data_keystore", [store = url_open_datas_.to_value()] { return store; });
  exports.function("get_pre_order_status", &FacadeServices::get_pre_order_status);
  exports.function("save_image_to_album", &FacadeServices::save_image_to_album);
}

}  // namespace vuvodez
