#include "sandbox/backend/multipart.h"

#include <algorithm>

#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr size_t npos = std::string_view::npos;

// What stands between `opening` (in any letter case) and the next `closing`, or the end.
std::string between(std::string_view text, std::string_view opening, char closing) {
  const size_t at = to_lower(text).find(opening);
  if (at == npos) return {};
  text.remove_prefix(at + opening.size());
  return std::string(text.substr(0, text.find(closing)));
}

}  // namespace

MultipartForm::MultipartForm(const Request& request) {
  const std::string boundary = between(request.header("content-type"), "boundary=", ';');
  const std::string delimiter = concat("\r\n--", trim(boundary, "\""));
  std::string_view rest = request.body;
  if (boundary.empty() || !rest.starts_with(delimiter.substr(2))) return;

  for (rest.remove_prefix(delimiter.size() - 2); !rest.starts_with("--");) {
    const size_t end = rest.find(delimiter), head_end = rest.find("\r\n\r\n");
    if (end == npos || head_end == npos || head_end + 4 > end) {
      parts_.clear();
      return;
    }
    const std::string_view head = rest.substr(0, head_end);
    parts_.push_back({.name = between(head, " name=\"", '"'),
                      .filename = between(head, " filename=\"", '"'),
                      .content_type = between(head, "\ncontent-type: ", '\r'),
                      .data = std::string(rest.substr(head_end + 4, end - head_end - 4))});
    rest.remove_prefix(end + delimiter.size());
  }
}

const FormPart* MultipartForm::find(std::string_view name) const {
  const auto found =
      std::find_if(parts_.begin(), parts_.end(), [&](const FormPart& part) { return part.name == name; });
  return found == parts_.end() ? nullptr : &*found;
}

std::string MultipartForm::data(std::string_view name) const {
  const FormPart* part = find(name);
  return part ? part->data : "";
}

}  // namespace vuvodez::sandbox
