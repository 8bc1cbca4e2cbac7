// QR codes as images.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class QRCode final : public Module {
 public:
  using Module::Module;

  // (true, the bytes of a BMP image), or false. Every PC host must offer it: an Error on one that does not.
  Values gen_bmp(std::string_view text);
  // The same, written by the host into a file of that name: (true, what the host tells of it), or false.
  Values gen_bmp_file(std::string_view text, std::string_view file_name);

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
