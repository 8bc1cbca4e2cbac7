// The form that the account centre and its sibling services speak: a request {id, client, data} with a fixed
// query, and a reply {state {code, msg}, data}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/sdk.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::envelope {

inline constexpr int kSuccess = 2000000;

// The device's time in whole seconds times 1000, plus 1 to 1000.
int64_t new_id(Sdk& sdk);

// A request with a new id. Absent data is left out.
Value request(Sdk& sdk, const Value& client, const Value& data);

// "?ver=1.0&df=json&gt=ng&cver=<client version>&os=<OS name>". The home-market platform takes no "gt".
enum class Gt { kWith, kWithout };
std::string query(const Sdk& sdk, std::string_view client_version, Gt gt = Gt::kWith);

struct Reply {
  Value code;
  Value msg;
  Value data;
};

// From a body that is decoded or still JSON text; nothing unless it is a record with a state code.
std::optional<Reply> read_reply(const Value& body);

// Turns an HTTP response into exactly one of
//   cb(true, data)                                     the state code is `success_code`
//   cb(false, code, msg, data)                         it is another
//   cb(false, invalid_code, "响应无法解析")             the body has no state
//   cb(false, status, "请求出错")                       the status is not 200
// and warns of a failure under the tag.
void answer(Sdk& sdk, std::string_view log_tag, std::string_view url, int64_t status, const Value& body,
            const Callback& cb, int success_code = kSuccess,
            int invalid_code = USER_CENTER_ERROR_CODES::CODE_RESPONSE_INVALID);

}  // namespace vuvodez::envelope
