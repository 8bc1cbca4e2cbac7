// URLs, query strings and the texts of scanned QR codes, as a peer or a camera gives them.
#include <cstdlib>

#include "vuvodez/account/qrcode/qr_info.h"
#include "vuvodez/libs/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  url::parse(text).to_value();
  url::parse_query(text);
  url::parse_query(text, ";&");
  url::encode_uri(text);
  if (text.find('\n') == std::string_view::npos && url::decode_uri(url::escape(text)) != text) std::abort();
  parse_qr_content(text);
  return 0;
}
