/*
 * Binds the hookable services to the methods behind them, picks the device family by OS, and lists
 * what the module exports. A call to a hookable runs a protected method that a dialect may
 * override; the path check for the album sits between the two. The refuse helpers and the two log
 * queries answer through HostCalls::answer_later, so their callbacks run after the call has
 * returned, while answer_pre_order calls back at once.
 */
#include "vuvodez/platform/device_features.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/device_dialects.h"
#include "vuvodez/platform/host_calls.h"

namespace vuvodez {
namespace {

// Travels as `code` in the album's answer, where 1 means saved.
constexpr int kNoAlbum = -99;
// Kept apart from kPreOrderQueryFailed, so that a caller can tell a platform without pre-orders
// from a query that failed without a code.
constexpr int kNoPreOrders = -1;
constexpr int kPreOrderQueryFailed = -2;

}  // namespace

// A pointer to a virtual method dispatches on the object's real type, so these entries reach a
// dialect's override although they are bound here in the base.
DeviceFeatures::DeviceFeatures(Sdk& sdk)
    : Module(sdk),
      support_save_to_album(this, &DeviceFeatures::has_album),
      save_to_album(this, &DeviceFeatures::store_path_in_album),
      get_brightness(this, &DeviceFeatures::read_brightness),
      set_brightness(this, &DeviceFeatures::write_brightness),
      reset_brightness(this, &DeviceFeatures::restore_brightness),
      vibrate(this, &DeviceFeatures::run_motor),
      is_vibrate_support(this, &DeviceFeatures::has_motor) {}

std::unique_ptr<DeviceFeatures> DeviceFeatures::create(Sdk& sdk) {
  // An OS that is neither Android nor iOS gets the Windows family.
  if (sdk.os() == Os::kAndroid) return make_android_features(sdk);
  return sdk.os() == Os::kIos ? make_ios_features(sdk) : make_windows_features(sdk);
}

void DeviceFeatures::async_support_app_reviews(Callback cb) { cb(support_app_reviews()); }

void DeviceFeatures::get_log_file_infos(const Value&, Callback cb) {
  use<HostCalls>().answer_later(std::move(cb), {map({{"data", list()}})});
}

void DeviceFeatures::get_current_log_file(const Value&, Callback cb) {
  use<HostCalls>().answer_later(std::move(cb), {map()});
}

void DeviceFeatures::store_path_in_album(Value path, bool need_delete, Callback cb) {
  // Checked before the virtual call, so that a dialect reached through `save_to_album` can rely on
  // a text path.
  require(path.is_text(), concat("save_to_album: path must be a string, not a ", path.type_name()));
  store_in_album(std::move(path), need_delete, std::move(cb));
}

void DeviceFeatures::refuse_album(const Callback& cb, std::string_view message) {
  use<HostCalls>().answer_later(cb, {map({{"code", kNoAlbum}, {"msg", message}})});
}

void DeviceFeatures::refuse_pre_order(const Callback& cb, std::string_view platform) {
  use<HostCalls>().answer_later(cb, {false, platform, kNoPreOrders, "not support"});
}

void DeviceFeatures::answer_pre_order(const Callback& cb, std::string_view platform, bool succ,
                                      const Value& reply) {
  if (succ) {
    cb(true, platform, reply["data"].or_else(list()));
  } else {
    // A failed reply without code and message becomes cb(false, platform, -2, "unknown"), so the
    // callback still gets its four arguments.
    cb(false, platform, reply["code"].or_else(kPreOrderQueryFailed), reply["msg"].or_else("unknown"));
  }
}

void DeviceFeatures::describe(Exports& exports) {
  // Hookables are exported as the members themselves; exporting the method behind one would go
  // around its hook.
  exports.function("support_save_to_album", support_save_to_album);
  exports.function("save_to_album", save_to_album);
  exports.function("copy_clipboard", &DeviceFeatures::copy_clipboard);
  exports.function("support_app_reviews", &DeviceFeatures::support_app_reviews);
  exports.function("async_support_app_reviews", &DeviceFeatures::async_support_app_reviews);
  exports.function("app_reviews", &DeviceFeatures::app_reviews);
  exports.function("comment_app", &DeviceFeatures::comment_app);
  exports.function("get_pre_order_items", &DeviceFeatures::get_pre_order_items);
  exports.function("get_brightness", get_brightness);
  exports.function("set_brightness", set_brightness);
  exports.function("reset_brightness", reset_brightness);
  exports.function("vibrate", vibrate);
  exports.function("is_vibrate_support", is_vibrate_support);
  exports.function("set_app_orientation", &DeviceFeatures::set_app_orientation);
  exports.function("kill_app", &DeviceFeatures::kill_app);
  exports.function("switch_to_game", &DeviceFeatures::switch_to_game);
  exports.function("get_system_properties", &DeviceFeatures::get_system_properties);
  exports.function("get_mv_debugable", &DeviceFeatures::get_mv_debugable);
  exports.function("get_cba_tweleve_info", &DeviceFeatures::get_cba_tweleve_info);
  exports.function("get_pc_ad_token", &DeviceFeatures::get_pc_ad_token);
  exports.function("set_pc_ad_token", &DeviceFeatures::set_pc_ad_token);
  exports.function("scroll_log_file", &DeviceFeatures::scroll_log_file);
  exports.function("flush_log", &DeviceFeatures::flush_log);
  exports.function("get_log_file_infos", &DeviceFeatures::get_log_file_infos);
  exports.function("get_current_log_file", &DeviceFeatures::get_current_log_file);
  // The base body drops its callback, so on Windows the name is left out and a caller can test for
  // it.
  if (!on_windows()) exports.function("qrcode_scan", &DeviceFeatures::qrcode_scan);
  // Only iOS has an audio category, and offers it in Sysinfo.
  if (!on_ios()) {
    // These do nothing and return nothing; they keep both names callable away from iOS.
    exports.function("set_audio_category", [] {});
    exports.function("get_audio_category", [] {});
  }
}

}  // namespace vuvodez
