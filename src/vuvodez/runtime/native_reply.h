// The reply record of the API for native games: {code, msg, data, type "formatted"}.
#pragma once

#include "vuvodez/core/callback.h"

namespace vuvodez {

class Exports;

namespace native_reply {

inline constexpr int SUCC = 200;
inline constexpr int FAIL = -1;
inline constexpr int LOG = 9999;  // A push to the native game.

// A boolean code becomes SUCC or FAIL; absent data becomes an empty map.
Value notify_resp(const Value& code, const Value& msg, const Value& data = {});

// Hands the record to the callback, or returns it when there is none.
Value notify(const Callback& cb, const Value& code, const Value& msg, const Value& data = {});

// Merges each further table into the first and gives the first.
Value merge_tables(Args tables);

void describe(Exports& exports);

}  // namespace native_reply
}  // namespace vuvodez
