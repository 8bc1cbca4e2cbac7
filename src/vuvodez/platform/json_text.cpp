#include "vuvodez/platform/json_text.h"

#include <utility>

#include "vuvodez/core/json.h"

namespace vuvodez {

std::string json_text(const Value& record) { return json::encode(record.or_else(map())).value_or("{}"); }

Callback decoding(Callback cb) {
  return [cb = std::move(cb)](const Value& text, Args rest) {
    Values reply{json::decode_if_text(text)};
    reply.append(rest);
    cb.apply(reply);
  };
}

}  // namespace vuvodez
