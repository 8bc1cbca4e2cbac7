// `overseas.protocol`: the one reply shape of the functions that account pages call. The page bridge sends
// such a record as a single JSON object.
#pragma once

#include "vuvodez/core/callback.h"
#include "vuvodez/core/value.h"

namespace vuvodez {

class Exports;
class Sdk;

namespace bridge_response {

// {succ: true, body, ver: "v2"}; an absent body is an empty record.
Value make_succ_resp(const Value& body = {});

// {succ: false, body: {err_code, err_msg, ext_info}, ver: "v2"}; an absent code is -1.
Value make_fail_resp(const Value& code, const Value& message = {}, const Value& detail = {});

void succ_callback(const Callback& callback, const Value& body = {});
void fail_callback(const Callback& callback, const Value& code, const Value& message = {},
                   const Value& detail = {});

void describe(Sdk& sdk, Exports& exports);

}  // namespace bridge_response
}  // namespace vuvodez
