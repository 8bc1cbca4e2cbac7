/*
 * Turns byte counts into the size and percent shown to the player: size_show corrects the figures
 * and leaves the digits to fixed_decimals.
 */
#include "vuvodez/cloud_game/cloud_ui/size_text.h"

#include <charconv>
#include <cmath>

#include "vuvodez/cloud_game/whole_number.h"

namespace vuvodez {
namespace {

constexpr double kBytesPerMiB = 1048576;

}  // namespace

std::string fixed_decimals(double figure, int decimals) {
  if (!std::isfinite(figure)) figure = 0;
  // The largest double has 309 digits before the point; with sign and point, that leaves room for
  // 89 decimals.
  char buffer[400];
  const std::to_chars_result written =
      std::to_chars(buffer, buffer + sizeof(buffer), figure, std::chars_format::fixed, decimals);
  return std::string(buffer, written.ptr);
}

SizeText size_show(double total_size, double downloading_size, double size_fix) {
  const double total = total_size * size_fix;
  SizeText shown;
  // With a factor of 1, 524288 bytes give "0.500M" and 1572864 give "1.5M".
  shown.total_text = fixed_decimals(total / kBytesPerMiB, total < kBytesPerMiB ? 3 : 1) + "M";
  if (downloading_size > 0 && total > 0) {
    shown.percent = floor_to_integer(downloading_size * size_fix / total * 100);
  }
  return shown;
}

}  // namespace vuvodez
