/*
 * Encodes a text as a QR code with medium error correction and paints it into an uncompressed BMP.
 * Each pixel is mapped back to its module by is_dark(), and the dark ones are set as single bits
 * behind the header.
 */
#include "sandbox/host/qr_bitmap.h"

#include <qrencode.h>

#include <cstdint>
#include <memory>

namespace vuvodez::sandbox {
namespace {

constexpr int kPixelsPerModule = 4;
constexpr int kQuietZone = 4;  // In modules.

void append_little_endian(std::string& out, uint32_t number, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(number >> (8 * i));
}

// For one bit a pixel: 0 is white and 1 is black.
std::string bitmap_header(uint32_t side, uint32_t pixel_bytes) {
  // The pixels start at byte 62: 14 of file header, 40 of info header and 8 for two palette
  // colours.
  constexpr uint32_t kInfoSize = 40, kPixelOffset = 14 + kInfoSize + 8, kPixelsPerMetre = 2835;
  std::string header = "BM";
  for (uint32_t field : {kPixelOffset + pixel_bytes, 0u, kPixelOffset, kInfoSize, side, side}) {
    append_little_endian(header, field, 4);
  }
  append_little_endian(header, 1, 2);  // Planes.
  append_little_endian(header, 1, 2);  // Bits a pixel.
  for (uint32_t field : {0u, pixel_bytes, kPixelsPerMetre, kPixelsPerMetre, 2u, 2u, 0xffffffu, 0u}) {
    append_little_endian(header, field, 4);
  }
  return header;
}

bool is_dark(const QRcode& code, int x, int y) {
  // Shifts past the white border: pixels 0 to 15 give columns -4 to -1, and pixel 16 gives column
  // 0.
  const int column = x / kPixelsPerModule - kQuietZone, row = y / kPixelsPerModule - kQuietZone;
  return column >= 0 && column < code.width && row >= 0 && row < code.width &&
         (code.data[row * code.width + column] & 1) != 0;
}

}  // namespace

std::optional<std::string> qr_bitmap(const std::string& text) {
  const std::unique_ptr<QRcode, void (*)(QRcode*)> code(
      QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M), QRcode_free);
  if (!code) return std::nullopt;

  const int side = (code->width + 2 * kQuietZone) * kPixelsPerModule;
  // BMP rows are padded to 4 bytes: 21 modules make a side of 116 pixels and rows of 16 bytes.
  const int row_bytes = (side + 31) / 32 * 4;
  std::string pixels(row_bytes * side, '\0');
  for (int y = 0; y < side; ++y) {
    char* row = &pixels[(side - 1 - y) * row_bytes];  // The bottom row comes first.
    for (int x = 0; x < side; ++x) {
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
      if (is_dark(*code, x, y)) row[x / 8] |= static_cast<char>(0x80 >> (x % 8));
    }
  }
  return bitmap_header(side, pixels.size()) + pixels;
}

}  // namespace vuvodez::sandbox
