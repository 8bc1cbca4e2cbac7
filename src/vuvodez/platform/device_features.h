// The single services of a device: scanner, album, store, clipboard, screen, motor, log files. A body in this
// header is the answer of the systems that lack one; where it ignores its callback, that is never called.
#pragma once

#include <memory>
#include <string_view>

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class DeviceFeatures : public Module {
 public:
  explicit DeviceFeatures(Sdk& sdk);
  static std::unique_ptr<DeviceFeatures> create(Sdk& sdk);

  // --- Camera, album and clipboard ---

  // Phones: cb(true, scanned text) or, on Android, cb(false, code, message). On a Mac a notice is shown
  // instead of an answer.
  virtual void qrcode_scan(Callback cb) {}
  Hookable<bool()> support_save_to_album;
  // save_to_album(path, need_delete, cb) answers cb({code, msg}), where code 1 means saved. A path that is
  // no text is an Error.
  Hookable<void(Value, bool, Callback)> save_to_album;
  // {succ}
  virtual Value copy_clipboard(const Value& params) { return {}; }

  // --- The app store ---

  virtual bool support_app_reviews() { return false; }
  void async_support_app_reviews(Callback cb);
  // Only Android answers.
  virtual void app_reviews(Callback cb = {}) = 0;
  virtual void comment_app(const Value& app_id) = 0;
  // cb(true, platform, items) or cb(false, platform, code, message).
  virtual void get_pre_order_items(Callback cb) = 0;

  // --- Screen and motor ---

  // -1 where the host cannot tell.
  Hookable<Value()> get_brightness;
  Hookable<void(Value)> set_brightness;
  Hookable<void()> reset_brightness;
  // vibrate(milliseconds)
  Hookable<void(Value)> vibrate;
  Hookable<bool()> is_vibrate_support;
  virtual Value set_app_orientation(const Value& orientation) { return {}; }

  // --- The process and the system ---

  // An Error on a PC, whose host cannot end the game.
  virtual Value kill_app() = 0;
  // PC: brings the game's window to the front.
  virtual bool switch_to_game() { return false; }
  virtual Value get_system_properties(const Value& key, const Value& default_value = {}) { return {}; }
  // Truthy when the SDK is to run in debug mode.
  virtual Value get_mv_debugable() { return false; }
  // iOS: sets or clears the mark that `get_mv_debugable` reads.
  virtual void mark_debugable(bool is_debugable) {}

  // --- Advertising ---

  // iOS: the device fields for attribution.
  virtual Value get_cba_tweleve_info() { return map(); }
  // PC: the token that the game set, else the one that the installer left in a file.
  virtual Value get_pc_ad_token() { return {}; }
  virtual void set_pc_ad_token(const Value& token) {}

  // --- The host's log files; a PC has none ---

  // Closes the current file and starts the next.
  virtual Value scroll_log_file(const Value& file_name = {}) { return {}; }
  virtual Value flush_log() { return {}; }
  // cb({data: list of {file_name, file_path}}); `params` may hold a `date_filter`. A PC lists none, at the
  // next tick.
  virtual void get_log_file_infos(const Value& params, Callback cb);
  // cb({file_name, file_path, sizes}). A PC names none: cb({}) at the next tick.
  virtual void get_current_log_file(const Value& params, Callback cb);

  void describe(Exports& exports) override;

 protected:
  // What the hookable functions do.
  virtual bool has_album() { return false; }
  virtual void store_in_album(Value path, bool need_delete, Callback cb) = 0;
  // A path that is no text is an Error: the host would never answer it.
  void store_path_in_album(Value path, bool need_delete, Callback cb);
  virtual Value read_brightness() { return -1; }
  virtual void write_brightness(Value brightness) {}
  virtual void restore_brightness() {}
  virtual bool has_motor() { return false; }
  virtual void run_motor(Value milliseconds) {}

  // What a system without an album or pre-orders answers, at the next tick.
  void refuse_album(const Callback& cb, std::string_view message = "保存失败，暂不支持该功能");
  void refuse_pre_order(const Callback& cb, std::string_view platform);
  static void answer_pre_order(const Callback& cb, std::string_view platform, bool succ, const Value& reply);
};

}  // namespace vuvodez
