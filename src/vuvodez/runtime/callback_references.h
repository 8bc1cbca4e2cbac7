// Callers on the far side of a bridge cannot send a function, so they send a map that holds `_func_id`.
#pragma once

#include <functional>

#include "vuvodez/core/callback.h"

namespace vuvodez {

// Gives `argument` with every such map, at any depth, replaced by `bind(its id)`. Tables are changed in
// place.
Value bind_callback_references(const Value& argument, const std::function<Callback(const Value& id)>& bind);

}  // namespace vuvodez
