// Reads the multipart/form-data body of a request.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

struct FormPart {
  std::string name;
  std::string filename;
  std::string content_type;
  std::string data;
};

class MultipartForm {
 public:
  // A body that is not such a form, or is cut short, has no parts.
  explicit MultipartForm(const Request& request);

  const std::vector<FormPart>& parts() const { return parts_; }
  // The first part of that name, or null.
  const FormPart* find(std::string_view name) const;
  // Its data, or "".
  std::string data(std::string_view name) const;

 private:
  std::vector<FormPart> parts_;
};

}  // namespace vuvodez::sandbox
