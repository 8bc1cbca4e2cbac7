/*
 * Fetches the content of a login QR code and follows its status, for the game directly or in the
 * bridge's response form. The plain calls answer (true, value) or (false, {code, msg}), and the
 * two for H5 wrap them and reshape that answer. login_with_qrcode chains the steps on Windows:
 * fetch the content, write it as a bitmap, open it in the web view, then query the status.
 */
#include "vuvodez/native/pc_qrcode.h"

#include "vuvodez/account/overseas/bridge_response.h"
#include "vuvodez/account/qrcode/qrcode.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/qr_code.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "native#modules.pc_qrcode";
constexpr std::string_view kLoginType = "LOGIN";
constexpr std::string_view kBitmapName = "qrcode.bmp";

using namespace SKYREL_ACCOUNT_ERROR_CODES;

// The one failure shape of the plain calls; query_stauts_loop_for_h5 reads these two keys back.
Value failure(const Value& code, const Value& message) { return map({{"code", code}, {"msg", message}}); }

Value picture_failure() { return failure(CODE_QRCODE_DATA_GEN_PICTURE_FAILED, "二维码图片生成失败"); }

}  // namespace

// cb gets the dispatcher's content text, not a picture: drawing is left to write_bitmap. A success
// without text is turned into a failure, so a true answer has content to draw.
void NativePcQrcode::get_qrcode_bmp_string(Callback cb) {
  use<QrCodeDispatcher>().get_qrcode(
      kLoginType, [cb](bool ok, const Value& content_or_code, const Value& message) {
        if (!ok) {
          cb(false, failure(content_or_code, message));
        } else if (!content_or_code.has_text()) {
          cb(false, failure(CODE_QRCODE_GET_DATA_EMPTY, "获取二维码结果数据为空"));
        } else {
          cb(true, content_or_code);
        }
      });
}

// The wrapped call's own code and message are dropped here: whatever went wrong, the page gets
// this one code and text.
void NativePcQrcode::get_qrcode_bmp_string_with_cache_for_h5(Callback cb) {
  get_qrcode_bmp_string([cb](bool ok, const Value& content) {
    if (ok) return bridge_response::succ_callback(cb, content);
    bridge_response::fail_callback(cb, CODE_QRCODE_GET_DATA_EMPTY, "获取二维码数据失败");
  });
}

void NativePcQrcode::query_stauts_loop(Callback cb) {
  // The arguments change meaning with ok: a token and a record on success, a code and a message on
  // failure. The token is not passed on.
  use<QrCodeDispatcher>().query_status(
      [cb](bool ok, const Value& token_or_code, const Value& record_or_message) {
        if (ok) {
          cb(true, record_or_message);
          return;
        }
        cb(false, failure(token_or_code, record_or_message));
      });
}

void NativePcQrcode::query_stauts_loop_for_h5(Callback cb) {
  query_stauts_loop([cb](bool ok, const Value& record_or_failure) {
    if (ok) return bridge_response::succ_callback(cb, record_or_failure);
    // Each field falls back on its own: a failure with code 5 and no message keeps the 5 and gets
    // the general text.
    bridge_response::fail_callback(cb, record_or_failure["code"].or_else(CODE_QRCODE_QUERY_DATA_FAILED),
                                   record_or_failure["msg"].or_else("轮询二维码失败"));
  });
}

void NativePcQrcode::cancel_query_status() { use<QrCodeDispatcher>().cancel_query_status(); }

void NativePcQrcode::login_with_qrcode(Callback cb) {
  // Refused before a code is requested, so on other platforms no query is started and no file is
  // written.
  if (!on_windows()) {
    cb(false, picture_failure());
    return;
  }
  get_qrcode_bmp_string([this, cb](bool ok, const Value& content_or_failure) {
    if (!ok) {
      cb(false, content_or_failure);
      return;
    }
    const std::string path = write_bitmap(content_or_failure.text());
    if (path.empty()) {
      cb(false, picture_failure());
      return;
    }
    // The status query outlives this call, so the web view's callback is what cancels it from
    // here. cb is answered by the query, not by the opening of the view.
    use<WebView>().open(concat("file://", path), {}, {}, {}, [this](const Value&) { cancel_query_status(); });
    query_stauts_loop(cb);
  });
}

// Returns the full path of the picture, or an empty string for any failure, which the caller must
// test before it builds a URL.
std::string NativePcQrcode::write_bitmap(const std::string& content) {
  const Values bitmap = use<QRCode>().gen_bmp(content);
  if (!bitmap[0].is_true() || !bitmap[1].has_text()) return "";
  // The host may answer with JSON text or with a ready table; decode_if_text lets both be indexed
  // alike.
  const Value directory = json::decode_if_text(use<HostCalls>().sync_call("sdkinfo"))["program_private_dir"];
  if (!directory.has_text()) {
    use<Log>().error(kTag, "no program private directory to write the QR code into");
    return "";
  }
  // The file name is fixed, so each new code replaces the previous picture: a directory
  // "/data/app" always gives "/data/app/qrcode.bmp".
  const std::string path = concat(directory.text(), '/', kBitmapName);
  if (!use<File>().replace(path, bitmap[1].text(), /*is_full_path=*/true)) {
    use<Log>().error(kTag, "the QR code could not be written: ", path);
    return "";
  }
  return path;
}

// The exported strings keep the methods' own spelling, "stauts" included; callers have to use
// exactly that.
void NativePcQrcode::describe(Exports& exports) {
  exports.function("get_qrcode_bmp_string", &NativePcQrcode::get_qrcode_bmp_string);
  exports.function("get_qrcode_bmp_string_with_cache_for_h5",
                   &NativePcQrcode::get_qrcode_bmp_string_with_cache_for_h5);
  exports.function("query_stauts_loop", &NativePcQrcode::query_stauts_loop);
  exports.function("query_stauts_loop_for_h5", &NativePcQrcode::query_stauts_loop_for_h5);
  exports.function("cancel_query_status", &NativePcQrcode::cancel_query_status);
  exports.function("login_with_qrcode", &NativePcQrcode::login_with_qrcode);
}

}  // namespace vuvodez
