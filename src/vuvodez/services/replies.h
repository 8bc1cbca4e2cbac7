// How the thin clients of the maker's services hand a reply on: the base class's result, or one part of it.
#pragma once

#include <string_view>

#include "vuvodez/core/callback.h"

namespace vuvodez {

// Gives cb(true, the field of the body) on success; a failure passes unchanged.
Callback with_field(Callback cb, std::string_view field);

// The same for a field below another: with_path(cb, "data", "list").
Callback with_path(Callback cb, std::string_view outer, std::string_view inner);

// A success goes on to `next(body)`; a failure reaches `cb` as it came.
Callback then(Callback next, Callback cb);

}  // namespace vuvodez
