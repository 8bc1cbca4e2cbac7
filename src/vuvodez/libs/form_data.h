// The bodies of POST requests: content types, the encoding of records, and multipart forms.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/value.h"

namespace vuvodez {

class Exports;
class Sdk;

inline constexpr std::string_view CT_URLENCODED = "application/x-www-form-urlencoded";
inline constexpr std::string_view CT_JSON = "application/json";
inline constexpr std::string_view CT_FORMDATA = "multipart/form-data";
inline constexpr std::string_view kOctetStream = "application/octet-stream";

void describe_content_types(Exports& exports);

// The text that is sent for a body: a text as it is (and not copied), "" for nil, a table encoded as JSON or
// as a form. An Error for a table under another content type, and for any other kind.
Value smart_content(const Value& body, std::string_view content_type);

// A multipart body that is assembled here: post it with its `content_type()` and its `build()`.
class FormData {
 public:
  explicit FormData(Sdk& sdk);

  // "BOUNDARY-", 16 random capitals and "-BOUNDARY".
  static std::string gen_boundary(Sdk& sdk);

  // A table is encoded by the content type, and as JSON under one that names no encoding. An empty content
  // type stands for "application/octet-stream", an empty encoding for "binary".
  void add_part(std::string key, const Value& data, std::string_view content_type = {},
                std::string_view content_encoding = {}, std::optional<std::string> filename = {});
  // A part with nothing but a name. `build` is an Error unless the data is a text or a number.
  void add_simple_part(std::string key, Value data);
  // Does nothing: this form cannot stream a file. NativeBuildFormData can.
  void add_file(std::string_view /*key*/, std::string_view /*file*/) {}

  const std::string& boundary() const { return boundary_; }
  std::string content_type() const;
  std::string build() const;

 private:
  struct Part {
    std::string key;
    Value data;
    std::optional<std::string> filename;
    std::string content_type, content_encoding;  // Empty in a simple part.
  };

  std::string boundary_;
  std::vector<Part> parts_;
};

// A multipart body that an Android or iOS host assembles, reading the files itself: post `empty_body()` as
// `content_type()`, with `get_part()` as the parameter `safe_formdata`.
class NativeBuildFormData {
 public:
  // An empty content type stands for "application/octet-stream".
  void add_file(std::string_view name, std::string_view file_path, std::string_view content_type = {},
                std::optional<std::string_view> file_name = {});
  void add_part(std::string_view name, Value data);

  const Value& get_part() const { return parts_; }
  static std::string_view content_type() { return CT_JSON; }
  static Value empty_body() { return map(); }

 private:
  Value parts_ = list();
};

}  // namespace vuvodez
