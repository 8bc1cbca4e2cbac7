// `native.modules.pc_qrcode`: QR-code login for a native game on a PC. The code being polled is the one that
// `qrcode.vuvodez_qrcode` remembers from the last `get_qrcode_bmp_string`.
#pragma once

#include <string>

#include "vuvodez/core/module.h"

namespace vuvodez {

class NativePcQrcode final : public Module {
 public:
  using Module::Module;

  // (true, content) or (false, {code, msg}).
  void get_qrcode_bmp_string(Callback cb);
  // The same as a page-bridge response.
  void get_qrcode_bmp_string_with_cache_for_h5(Callback cb);
  // (true, login record) once the code is confirmed, or (false, {code, msg}).
  void query_stauts_loop(Callback cb);
  void query_stauts_loop_for_h5(Callback cb);
  void cancel_query_status();
  // Windows: shows the code as "qrcode.bmp" in the SDK's web view and polls; answers as `query_stauts_loop`.
  void login_with_qrcode(Callback cb);

  void describe(Exports& exports) override;

 private:
  // The bitmap's full path, or "" when it could not be written.
  std::string write_bitmap(const std::string& content);
};

}  // namespace vuvodez
