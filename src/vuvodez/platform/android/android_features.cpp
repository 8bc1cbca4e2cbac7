#include "vuvodez/platform/device_dialects.h"
#include "vuvodez/platform/device_features.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kStore = "google";

class AndroidFeatures final : public DeviceFeatures {
 public:
  using DeviceFeatures::DeviceFeatures;

  void qrcode_scan(Callback cb) override;
  Value copy_clipboard(const Value& params) override { return ask("COPY_CLIPBOARD", params); }

  bool support_app_reviews() override { return ask("SUPPORT_APP_REVIEWS")["support"].is_true(); }
  void app_reviews(Callback cb) override { calls().async_command("APP_REVIEWS", map(), cb); }
  void comment_app(const Value& app_id) override { app_reviews({}); }
  void get_pre_order_items(Callback cb) override;

  Value kill_app() override {
    use<Log>().plain("kill_app begin");
    return ask("KILL_APP");
  }
  Value get_system_properties(const Value& key, const Value& default_value) override {
    return ask("GET_SYSTEM_PROPERTIES", map({{"key", key}, {"default_value", default_value}}))["value"];
  }
  Value get_mv_debugable() override { return ask("IS_VUVODEZ_DEBUGABLE"); }

  Value scroll_log_file(const Value& file_name) override {
    return ask("SCROLL_LOG_FILE", map({{"file_name", file_name.or_else("")}}));
  }
  Value flush_log() override { return ask("FLUSH_LOG"); }
  void get_log_file_infos(const Value& params, Callback cb) override {
    calls().async_command("GET_LOG_FILES", params.or_else(map()), cb);
  }
  void get_current_log_file(const Value& params, Callback cb) override {
    calls().async_command("GET_CURRENT_LOG_FILE", params.or_else(map()), cb);
  }

 private:
  bool has_album() override { return ask("SUPPORT_SAVE_TO_ALBUM").truthy(); }
  void store_in_album(Value path, bool need_delete, Callback cb) override {
    if (!support_save_to_album()) return refuse_album(cb);
    calls().async_command("SAVE_TO_ALBUM", map({{"img_path", path}, {"need_delete", need_delete}}), cb);
  }
  Value read_brightness() override { return ask("GET_BRIGHTNESS")["value"].or_else(-1); }
  void write_brightness(Value brightness) override { ask("SET_BRIGHTNESS", map({{"value", brightness}})); }
  void restore_brightness() override { ask("RESET_BRIGHTNESS"); }
  bool has_motor() override { return ask("SUPPORT_VIBRATE")["value"] == "true"; }
  void run_motor(Value milliseconds) override { ask("VIBRATE", map({{"time", milliseconds}})); }

  HostCalls& calls() { return use<HostCalls>(); }
  Value ask(std::string_view code, const Value& params = {}) { return calls().sync_command(code, params); }
};

// The scanned text may be a login ticket, and is never logged.
void AndroidFeatures::qrcode_scan(Callback cb) {
  calls().async_command("QRCODE_SCAN", map(), [this, cb](const Value& reply) {
    if (reply["succ"].truthy()) {
      use<Log>().plain("qrcode_scan succ");
      cb(true, reply["result"]);
    } else {
      use<Log>().plain("qrcode_scan fail, code: ", reply["err_code"]);
      cb(false, reply["err_code"], reply["err_msg"]);
    }
  });
}

void AndroidFeatures::get_pre_order_items(Callback cb) {
  if (!calls().is_support_function("get_google_purchase_items")) return refuse_pre_order(cb, kStore);
  calls().async_command("GET_GOOGLE_PURCHASE_ITEMS", map(), [cb](const Value& reply) {
    answer_pre_order(cb, kStore, reply["succ"].is_true(), reply);
  });
}

}  // namespace

std::unique_ptr<DeviceFeatures> make_android_features(Sdk& sdk) {
  return std::make_unique<AndroidFeatures>(sdk);
}

}  // namespace vuvodez
