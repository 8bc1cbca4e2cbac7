#include "vuvodez/account/qrcode/qrcode.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "vuvodez/account/qrcode/account_page_scan.h"
#include "vuvodez/account/qrcode/forum_qr_login.h"
#include "vuvodez/account/qrcode/login_modules.h"
#include "vuvodez/account/qrcode/qr_toast.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/platform/device_features.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/permission.h"
#include "vuvodez/platform/qr_code.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

using namespace QRCODE_ERROR_CODES;

constexpr std::string_view kTag = "qrcode#qrcode";
constexpr std::string_view kScanResultAction = "mv_qrcode_scan_result";

}  // namespace

QrCodeDispatcher::QrCodeDispatcher(Sdk& sdk)
    : Module(sdk), qrcode_scan(this, &QrCodeDispatcher::scan), grant_qrcode(this, &QrCodeDispatcher::grant) {}

void QrCodeDispatcher::load() {
  const auto serve = [this](std::string_view kind, QrModule& module) {
    register_qr_module(std::string(kind), module.operations());
  };
  serve(SCAN_TYPE::LOGIN, use<QrLoginV1>());
  serve(SCAN_TYPE::LOGIN_OLD, use<QrLoginV1>());
  serve(SCAN_TYPE::LOGIN_V2, use<QrLoginV2>());
  serve(SCAN_TYPE::BBS, use<ForumQrLogin>());
  serve(SCAN_TYPE::OFFICIAL_SCAN_LOGIN, use<AccountPageScan>());
}

void QrCodeDispatcher::register_qr_module(std::string kind, const Value& module) {
  modules_[std::move(kind)] = module;
}

Value QrCodeDispatcher::module_of(std::string_view kind) const {
  const auto found = modules_.find(kind);
  return found == modules_.end() ? Value() : found->second;
}

Callback QrCodeDispatcher::operation_of(std::string_view kind, std::string_view name,
                                        const Callback& cb) const {
  const Value module = module_of(kind);
  Callback operation = module[name].callback();
  if (operation) {
    const Value support = module["check_support_scan"].callback()().first();
    if (support["is_support"].is_false() && support["fallback_type"].truthy()) {
      operation = module_of(support["fallback_type"].text())[name].callback();
    }
  }
  if (!operation) cb(false, CODE_NOT_SUPPORT_TYPE, "not support type");
  return operation;
}

// --- Showing ---

void QrCodeDispatcher::get_qrcode(const Value& kind, Callback cb) {
  const Callback on_content = [this, cb](Args results) {
    if (!results[0].truthy()) return cb.apply(results);
    const auto parsed = parse_qr_content(results[1].text());
    if (const auto* failure = std::get_if<QrParseFailure>(&parsed)) {
      return cb(false, failure->code, failure->message);
    }
    shown_ = std::get<QrInfo>(parsed);
    return cb(true, results[1]);
  };
  operation_of(kind.text(), "get_qrcode", cb)(on_content);
}

void QrCodeDispatcher::query_status(Callback cb) {
  if (const std::optional<QrInfo> code = shown_) {
    operation_of(code->type, "query_status", cb)(code->uuid, cb);
  } else {
    cb(false, CODE_NO_QRCODE, "no qr code");
  }
}

void QrCodeDispatcher::cancel_query_status() {
  if (!shown_) return;
  const Callback cancel = operation_of(shown_->type, "cancel_query_status");
  if (!cancel) return;
  shown_.reset();  // First, since whoever hears of the end may cancel again.
  cancel();
}

void QrCodeDispatcher::show_qrcode(const Value& content) {
  if (on_android()) use<HostCalls>().invoke("SHOW_QRCODE", map({{"content", content}}));
}

Values QrCodeDispatcher::gen_qrcode_bmp(std::string_view content) { return use<QRCode>().gen_bmp(content); }

// --- Scanning ---

void QrCodeDispatcher::forget_scan() {
  scans_.advance();
  scanned_.reset();
}

void QrCodeDispatcher::scan(Callback cb) {
  forget_scan();
  use<QualityLog>().commit_action_main("mv_qrcode_scan");
  if (on_windows()) return on_scan_failed({}, {}, cb);
  use<DeviceFeatures>().qrcode_scan(
      [this, cb, scan = scans_.mark()](bool ok, const Value& content_or_code, const Value& message) {
        ok ? on_scanned(content_or_code, scan, cb) : on_scan_failed(content_or_code, message, cb);
      });
}

void QrCodeDispatcher::on_scan_failed(const Value& code, const Value& message, const Callback& cb) {
  const int64_t host_code = std::max(to_number(code).integer_or(CODE_SCAN_ERROR), -INT64_MAX);
  use<QualityLog>().commit_action_main(kScanResultAction, {}, false,
                                       map({{"code", host_code}, {"msg", message.or_else("")}}));
  cb(false, -host_code, message.or_else(""), "");
}

void QrCodeDispatcher::on_scanned(const Value& content, const Generation::Mark& scan, const Callback& cb) {
  use<QualityLog>().commit_action_main(kScanResultAction, {}, true);
  const auto parsed = parse_qr_content(content.text());
  if (const auto* code = std::get_if<QrInfo>(&parsed)) {
    dispatch(*code, scan, cb);
  } else if (content.has_text()) {
    toast_unknown_code();
    cb(false, CODE_PARSE_QRCODE_ERROR, std::get<QrParseFailure>(parsed).message, content);
  } else {
    cb(false, CODE_EMPTY_CONTENT, "empty qrcode content");
  }
}

void QrCodeDispatcher::dispatch(const QrInfo& code, const Generation::Mark& scan, const Callback& cb) {
  const std::string product = use<Config>().get_config(config_key::PRODUCT).text();
  if (code.product && !equals_ignoring_case(*code.product, product)) {
    cb(false, CODE_WRONG_PRODUCT, concat("wrong product, qr:", *code.product, ", config:", product));
  } else if (const Callback handler = operation_of(code.type, "scan_handler")) {
    handler(code, Callback([this, code, scan, cb](Args results) {
              if (results[0].truthy() && scan.is_current()) scanned_ = code;
              cb.apply(results);
            }));
  } else {
    toast_unknown_code();
    cb(false, CODE_QRCODE_TYPA_NOT_SUPPORT, "qrcode type not support");
  }
}

void QrCodeDispatcher::toast_unknown_code() const {
  show_qr_toast(sdk(), "qrcode_dispatch_fail",
                "QR code recognition failed, please check the content of the QR code");
}

void QrCodeDispatcher::qrcode_scan_with_permission_dialog(Callback cb) {
  forget_scan();
  detect_camera_permission([this, cb](bool is_granted) {
    if (is_granted) return qrcode_scan(cb);
    cb(false, CODE_DENY_CAMERA_PERMISSION, "has no camera permission!");
  });
}

void QrCodeDispatcher::detect_camera_permission(Callback cb) {
  if (!use<Permission>().support_compliance_check()) {
    cb(true);
    return;
  }
  const std::string_view camera = on_ios() ? "NSCameraUsageDescription" : "android.permission.CAMERA";
  use<Permission>().check_permission_v3(map({{"permissions", map({{camera, map()}})}}),
                                        [cb](bool is_granted) { cb(is_granted); });
}

void QrCodeDispatcher::grant(Callback cb) {
  if (const std::optional<QrInfo> code = scanned_) {
    operation_of(code->type, "grant_qrcode", cb)(code->uuid, cb);
  } else {
    cb(false, CODE_NO_SCAN, "no qr info");
  }
}

void QrCodeDispatcher::h5_qrcode_scan() {
  use<WebView>().close();  // iOS cannot start the camera behind a page.
  qrcode_scan_with_permission_dialog([this](bool is_scanned) {
    if (!is_scanned) return;
    grant_qrcode([this](bool is_granted) { use<Log>().debug(kTag, "grant result: ", is_granted); });
  });
}

void QrCodeDispatcher::describe(Exports& exports) {
  using namespace SCAN_TYPE;
  exports.function("register_qr_module", &QrCodeDispatcher::register_qr_module);
  exports.function("get_qrcode", &QrCodeDispatcher::get_qrcode);
  exports.function("query_status", &QrCodeDispatcher::query_status);
  exports.function("cancel_query_status", &QrCodeDispatcher::cancel_query_status);
  exports.function("show_qrcode", &QrCodeDispatcher::show_qrcode);
  exports.function("gen_qrcode_bmp", &QrCodeDispatcher::gen_qrcode_bmp);
  exports.function("qrcode_scan", qrcode_scan);
  exports.function("qrcode_scan_with_permission_dialog",
                   &QrCodeDispatcher::qrcode_scan_with_permission_dialog);
  exports.function("detect_camera_permission", &QrCodeDispatcher::detect_camera_permission);
  exports.function("grant_qrcode", grant_qrcode);
  exports.function("h5_qrcode_scan", &QrCodeDispatcher::h5_qrcode_scan);
  exports.constant("SCAN_TYPE", map({VUVODEZ_NAMED(LOGIN), VUVODEZ_NAMED(LOGIN_OLD), VUVODEZ_NAMED(LOGIN_V2),
                                     VUVODEZ_NAMED(BBS), VUVODEZ_NAMED(OFFICIAL_SCAN_LOGIN)}));
  exports.constant("CODE_DENY_CAMERA_PERMISSION", CODE_DENY_CAMERA_PERMISSION);
  exports.constant("CODE_PARSE_QRCODE_ERROR", CODE_PARSE_QRCODE_ERROR);
  exports.constant("CODE_QRCODE_TYPA_NOT_SUPPORT", CODE_QRCODE_TYPA_NOT_SUPPORT);
}

}  // namespace vuvodez
