#include "vuvodez/platform/ios/ios_cutout.h"

#include <cmath>

namespace vuvodez {
namespace {

// Of the status bar.
enum Orientation { kPortrait = 1, kUpsideDown = 2, kLandscapeRight = 3, kLandscapeLeft = 4 };

double notch_points(std::string_view model) {
  if (model == "iPhone X" || model == "iPhone XS" || model == "iPhone XS Max") return 30;
  return model == "iPhone XR" ? 33 : 0;
}

Value rectangle(double x, double y, double width, double height) {
  return map({{"x", x}, {"y", y}, {"width", width}, {"height", height}});
}

Value notch(int64_t orientation, double width, double height, double depth) {
  switch (orientation) {
    case kPortrait:
      return rectangle(0, 0, width, depth);
    case kUpsideDown:
      return rectangle(0, height - depth, width, depth);
    case kLandscapeRight:
      return rectangle(0, 0, depth, height);
    case kLandscapeLeft:
      return rectangle(width - depth, 0, depth, height);
    default:
      return rectangle(0, 0, 0, 0);
  }
}

void scale_lengths(const Value& lengths, double ratio) {
  for (const Value::Entry& length : lengths.entries()) {
    lengths.put(length.key, std::floor(length.value.number_or(0) * ratio));
  }
}

}  // namespace

Value ios_cutout(int64_t orientation, const Value& screen, const Value& safe_area, std::string_view model) {
  const double scale = screen["scale"].number_or(1);
  const auto pixels = [scale](const Value& points) { return points.number_or(0) * scale; };

  const Value inset = map();
  for (std::string_view edge : {"top", "left", "bottom", "right"}) inset.set(edge, pixels(safe_area[edge]));
  const Value rect =
      notch(orientation, pixels(screen["width"]), pixels(screen["height"]), pixels(notch_points(model)));
  return map({{"cutout_rects", list({rect})}, {"safe_inset", inset}});
}

void scale_cutout(const Value& cutout, double ratio) {
  scale_lengths(cutout["safe_inset"], ratio);
  for (const Value& rect : cutout["cutout_rects"].items()) scale_lengths(rect, ratio);
}

}  // namespace vuvodez
