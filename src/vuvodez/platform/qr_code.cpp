#include "vuvodez/platform/qr_code.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"

namespace vuvodez {

Values QRCode::gen_bmp(std::string_view text) {
  if (host().has("qrcode_gen_bmp")) return host().call("qrcode_gen_bmp", text);
  require(!on_windows(), "the host has no function qrcode_gen_bmp");
  return {false};
}

Values QRCode::gen_bmp_file(std::string_view text, std::string_view file_name) {
  constexpr int kToFile = 1;
  if (host().has("qrcode_gen_bmp")) return host().call("qrcode_gen_bmp", text, file_name, kToFile);
  return {false};
}

void QRCode::describe(Exports& exports) { exports.function("gen_bmp", &QRCode::gen_bmp); }

}  // namespace vuvodez
