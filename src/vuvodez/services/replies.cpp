#include "vuvodez/services/replies.h"

#include <string>
#include <utility>

namespace vuvodez {

Callback with_field(Callback cb, std::string_view field) {
  return [cb = std::move(cb), field = std::string(field)](Args answer) {
    answer[0].truthy() ? cb(true, answer[1][field]) : cb.apply(answer);
  };
}

Callback with_path(Callback cb, std::string_view outer, std::string_view inner) {
  return [cb = std::move(cb), outer = std::string(outer), inner = std::string(inner)](Args answer) {
    answer[0].truthy() ? cb(true, answer[1][outer][inner]) : cb.apply(answer);
  };
}

Callback then(Callback next, Callback cb) {
  return [next = std::move(next), cb = std::move(cb)](Args answer) {
    answer[0].truthy() ? next(answer[1]) : cb.apply(answer);
  };
}

}  // namespace vuvodez
