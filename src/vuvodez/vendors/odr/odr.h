// `vendors.odr`: the host vendor "MIVO_ODR", which loads the game's on-demand-resource tags on iOS. Tag
// operations become calls of the native multi-SDK bridge, and the bridge's events become callbacks.
#pragma once

#include <string_view>

#include "vuvodez/cloud_game/listener_list.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

namespace OPERATE {
inline constexpr std::string_view OPERATE_END_ACCESS = "END_ACCESS";
inline constexpr std::string_view OPERATE_PAUSE_DOWNLOAD = "PAUSE_DOWNLOAD";
inline constexpr std::string_view OPERATE_RESUME_DOWNLOAD = "RESUME_DOWNLOAD";
inline constexpr std::string_view OPERATE_CANCEL_DOWNLOAD = "CANCEL_DOWNLOAD";
}  // namespace OPERATE

class OdrVendor final : public Vendor {
 public:
  static constexpr std::string_view kChannel = "MIVO_ODR";
  // The message of the low-storage event.
  static constexpr std::string_view kLowSpace = "设备存储空间不足";

  explicit OdrVendor(Sdk& sdk);

  // The first call hears the bridge's events and answers cb(true); later calls answer nothing.
  void init(const VendorOptions& opt, const Callback& cb) override;

  void load_res(const Value& tag);
  // The priority is held to 0..1.
  void set_priority(const Value& tag, const Value& priority);
  // cb(available): false for any failure of the host.
  void check_whether_tags_available(const Value& tags, Callback cb);
  // cb(true) or cb(false, {code, msg}); nothing for a missing tag.
  void access(const Value& tag, Callback cb);
  void pause_download(const Value& tag) { operate(tag, OPERATE::OPERATE_PAUSE_DOWNLOAD); }
  void resume_download(const Value& tag) { operate(tag, OPERATE::OPERATE_RESUME_DOWNLOAD); }
  void cancel_download(const Value& tag) { operate(tag, OPERATE::OPERATE_CANCEL_DOWNLOAD); }
  void end_access(const Value& tag) { operate(tag, OPERATE::OPERATE_END_ACCESS); }
  void test_check_res(const Value& file, const Value& type);

  // (tag).
  void register_loaded_cb(const Callback& cb) { loaded_.add(cb); }
  // (tag, progress, timestamp).
  void register_progress_cb(const Callback& cb) { progress_.add(cb); }
  // (tag, code, message).
  void register_error_handler(const Callback& cb) { errors_.add(cb); }

  void describe(Exports& exports) override;

 private:
  void operate(const Value& tag, std::string_view operate);
  void on_event(const Value& type, const Value& body);
  void on_progress(const Value& body);

  bool odr_inited_ = false;
  ListenerList loaded_;
  ListenerList progress_;
  ListenerList errors_;
};

}  // namespace vuvodez
