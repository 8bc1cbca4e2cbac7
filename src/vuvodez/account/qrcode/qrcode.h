// `qrcode.vuvodez_qrcode`: the one entry to every kind of QR login, for the device that shows a code and for
// the phone that scans it. The results are those of the kind's module (qr_module.h); every failure is
// cb(false, code, message, ...).
//
//   showing:   get_qrcode -> query_status [-> cancel_query_status]
//   scanning:  qrcode_scan -> the game asks its player -> grant_qrcode
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/account/qrcode/qr_info.h"
#include "vuvodez/core/generation.h"
#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class QrCodeDispatcher final : public Module {
 public:
  static constexpr int CODE_DENY_CAMERA_PERMISSION = 74003001;
  static constexpr int CODE_PARSE_QRCODE_ERROR = 74003002;
  static constexpr int CODE_QRCODE_TYPA_NOT_SUPPORT = 74003003;

  explicit QrCodeDispatcher(Sdk& sdk);
  void load() override;

  // `module` is a record of QrModule operations by name, which is read at each use.
  void register_qr_module(std::string kind, const Value& module);

  // --- Showing ---

  // cb(true, content). The code becomes the one being shown.
  void get_qrcode(const Value& kind, Callback cb);
  void query_status(Callback cb);
  // Also forgets the code being shown.
  void cancel_query_status();
  // Has the host draw the content. Android only.
  void show_qrcode(const Value& content);
  Values gen_qrcode_bmp(std::string_view content);

  // --- Scanning ---

  // (cb): opens the camera and has the code checked. A host's failure code comes negated; a PC always fails.
  Hookable<void(Callback)> qrcode_scan;
  void qrcode_scan_with_permission_dialog(Callback cb);
  // cb(whether the camera may be used).
  void detect_camera_permission(Callback cb);
  // (cb): grants the code of the latest scan, if that scan succeeded.
  Hookable<void(Callback)> grant_qrcode;
  // For account pages: closes the page, then scans and grants without asking. Nobody is told the outcome.
  void h5_qrcode_scan();

  void describe(Exports& exports) override;

 private:
  // The operation of the kind's module, or of its fallback's. When there is none: empty, and `cb` is told.
  Callback operation_of(std::string_view kind, std::string_view name, const Callback& cb = {}) const;
  Value module_of(std::string_view kind) const;

  void scan(Callback cb);
  void forget_scan();
  void on_scan_failed(const Value& code, const Value& message, const Callback& cb);
  void on_scanned(const Value& content, const Generation::Mark& scan, const Callback& cb);
  void dispatch(const QrInfo& code, const Generation::Mark& scan, const Callback& cb);
  void toast_unknown_code() const;
  void grant(Callback cb);

  std::map<std::string, Value, std::less<>> modules_;
  std::optional<QrInfo> shown_;
  std::optional<QrInfo> scanned_;
  Generation scans_;
};

}  // namespace vuvodez
