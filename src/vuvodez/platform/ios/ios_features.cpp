#include "vuvodez/core/json.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/platform/device_dialects.h"
#include "vuvodez/platform/device_features.h"
#include "vuvodez/platform/dialogs.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/json_text.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/app_store.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/storage_guard.h"

namespace vuvodez {
namespace {

constexpr std::string_view kStore = "ios";
constexpr std::string_view kDebugMarker = "vuvodez.debug";

class IosFeatures final : public DeviceFeatures {
 public:
  using DeviceFeatures::DeviceFeatures;

  void qrcode_scan(Callback cb) override;
  Value copy_clipboard(const Value& params) override {
    return map({{"succ", calls().sync_call("copy_clipboard", JsonRecord{params})}});
  }

  bool support_app_reviews() override { return true; }
  void app_reviews(Callback cb) override { use<AppStoreTools>().appstore_score(); }
  void comment_app(const Value& app_id) override { use<AppStoreTools>().appstore_write_comment(app_id); }
  void get_pre_order_items(Callback cb) override;

  Value set_app_orientation(const Value& orientation) override {
    return calls().sync_call("set_app_orientation", orientation);
  }

  Value kill_app() override {
    use<Log>().plain("kill_app begin");
    return calls().sync_call("kill_app");
  }
  Value get_mv_debugable() override { return use<File>().exists(kDebugMarker); }
  void mark_debugable(bool is_debugable) override {
    if (is_debugable) {
      use<FileSystem>().writefile(kDebugMarker, "");
    } else {
      use<StorageGuard>().remove(use<File>().to_fullpath(kDebugMarker), "debug marker");
    }
  }

  Value get_cba_tweleve_info() override {
    return json::decode(calls().sync_call("get_cba_tweleve_info").text_or("{}"));
  }

  Value scroll_log_file(const Value& file_name) override {
    return calls().sync_call("scroll_log_file", file_name.or_else(""));
  }
  Value flush_log() override { return calls().sync_call("flush_log"); }
  void get_log_file_infos(const Value& params, Callback cb) override {
    calls().async_call("get_log_file_infos", decoding(cb), JsonRecord{params});
  }
  void get_current_log_file(const Value& params, Callback cb) override {
    calls().async_call("get_current_log_file", decoding(cb), JsonRecord{params});
  }

 private:
  bool has_album() override { return calls().sync_call("support_save_to_album").is_true(); }
  void store_in_album(Value path, bool need_delete, Callback cb) override {
    if (!support_save_to_album()) return refuse_album(cb);
    calls().async_call("save_to_album", decoding(cb), path, to_text(need_delete));
  }
  Value read_brightness() override { return calls().sync_call("get_brightness").or_else(-1); }
  void write_brightness(Value brightness) override { calls().sync_call("set_brightness", brightness); }
  void restore_brightness() override { calls().sync_call("reset_brightness"); }
  bool has_motor() override { return calls().sync_call("is_vibrate_support").truthy(); }
  void run_motor(Value milliseconds) override { calls().sync_call("vibrate", milliseconds); }

  HostCalls& calls() { return use<HostCalls>(); }
};

// The scanned text may be a login ticket, and is never logged.
void IosFeatures::qrcode_scan(Callback cb) {
  if (use<Sysinfo>().sysinfo_ios_app_on_mac().truthy()) {
    return use<Modal>().open("扫码登陆功能仅用于手机端~", map({{"buttons", list({"好"})}}));
  }
  // A host without a scanner scans nothing: the answer at a later tick is a failure with no code of the
  // host's, as a failed scan that gives none.
  if (!calls().has_function("qrcode_scan")) {
    calls().async_call("qrcode_scan", [cb] { cb(false, Value(), Value()); });
    return;
  }
  calls().async_call("qrcode_scan", [this, cb](const Value& text) {
    use<Log>().plain("qrcode_scan succ");
    cb(true, text);
  });
}

void IosFeatures::get_pre_order_items(Callback cb) {
  if (!calls().is_support_function("get_purchase_items")) return refuse_pre_order(cb, kStore);
  calls().async_call("get_purchase_items", decoding([cb](const Value& reply) {
                       answer_pre_order(cb, kStore, reply["succ"].truthy(), reply);
                     }));
}

}  // namespace

std::unique_ptr<DeviceFeatures> make_ios_features(Sdk& sdk) { return std::make_unique<IosFeatures>(sdk); }

}  // namespace vuvodez
