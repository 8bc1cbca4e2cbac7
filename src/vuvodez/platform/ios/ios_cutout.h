// iOS tells the safe area but not the notch, so the cut-out record is worked out from the model.
#pragma once

#include <string_view>

#include "vuvodez/core/value.h"

namespace vuvodez {

// `screen` is {width, height, scale} and `safe_area` {top, left, bottom, right}, both in points. The result
// is in pixels, and not rounded.
Value ios_cutout(int64_t orientation, const Value& screen, const Value& safe_area, std::string_view model);

// Multiplies every length in place, and floors it.
void scale_cutout(const Value& cutout, double ratio);

}  // namespace vuvodez
