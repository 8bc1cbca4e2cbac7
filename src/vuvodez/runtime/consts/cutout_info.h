// Screen cut-outs of device models, for the models that the configuration centre does not know.
#pragma once

#include "vuvodez/core/sdk.h"
#include "vuvodez/core/value.h"

namespace vuvodez {

// A map from lower-case model name to {type, cutout_rects, safe_inset}. No model needs an entry at present.
inline Value built_in_cutouts(Os os) { return map(); }

}  // namespace vuvodez
