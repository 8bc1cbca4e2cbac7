#include "vuvodez/libs/form_data.h"

#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/sdk.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/url.h"

namespace vuvodez {
namespace {

constexpr int kBoundaryLetters = 16;

std::string encode_table(const Value& table, std::string_view content_type) {
  if (content_type == CT_URLENCODED) return url::urlencode(table);
  std::optional<std::string> text = json::encode(table);
  require(text.has_value(), "the body cannot be written as JSON");
  return std::move(*text);
}

// A quote or a line break would end the name and begin a header of the caller's making.
std::string in_quotes(std::string_view name) {
  return concat('"', replace_all(replace_all(replace_all(name, "\"", "%22"), "\r", "%0D"), "\n", "%0A"), '"');
}

Value text_form(const Value& value) { return value.is_text() ? value : Value(to_text(value)); }

}  // namespace

void describe_content_types(Exports& exports) {
  exports.constant("CT_URLENCODED", CT_URLENCODED);
  exports.constant("CT_JSON", CT_JSON);
  exports.constant("CT_FORMDATA", CT_FORMDATA);
}

Value smart_content(const Value& body, std::string_view content_type) {
  if (body.is_text()) return body;
  if (body.is_nil()) return "";
  require(body.is_table(), "the body must be a text or a table");
  require(content_type == CT_JSON || content_type == CT_URLENCODED, content_type);
  return encode_table(body, content_type);
}

FormData::FormData(Sdk& sdk) : boundary_(gen_boundary(sdk)) {}

std::string FormData::gen_boundary(Sdk& sdk) {
  std::string letters;
  for (int i = 0; i < kBoundaryLetters; ++i) letters += static_cast<char>(sdk.random('A', 'Z'));
  return concat("BOUNDARY-", letters, "-BOUNDARY");
}

void FormData::add_part(std::string key, const Value& data, std::string_view content_type,
                        std::string_view content_encoding, std::optional<std::string> filename) {
  parts_.push_back({.key = std::move(key),
                    .data = data.is_table() ? Value(encode_table(data, content_type)) : text_form(data),
                    .filename = std::move(filename),
                    .content_type = std::string(content_type.empty() ? kOctetStream : content_type),
                    .content_encoding = std::string(content_encoding.empty() ? "binary" : content_encoding)});
}

void FormData::add_simple_part(std::string key, Value data) {
  parts_.push_back({.key = std::move(key), .data = std::move(data)});
}

std::string FormData::content_type() const { return concat(CT_FORMDATA, "; boundary=", boundary_); }

std::string FormData::build() const {
  // With room for the lines around each part, a large file is copied only once.
  constexpr size_t kRoomPerPart = 1024;
  size_t size = kRoomPerPart;
  for (const Part& part : parts_) size += part.data.text().size() + kRoomPerPart;

  std::string body;
  body.reserve(size);
  for (const Part& part : parts_) {
    require(part.data.is_text() || part.data.is_number(), "a simple part must be a text or a number");
    body += concat("--", boundary_, "\r\ncontent-disposition: form-data; name=", in_quotes(part.key));
    if (part.filename) body += concat("; filename=", in_quotes(*part.filename));
    if (!part.content_type.empty()) {
      body += concat("\r\ncontent-type: ", part.content_type,
                     "\r\ncontent-transfer-encoding: ", part.content_encoding);
    }
    body.append("\r\n\r\n").append(text_form(part.data).text()).append("\r\n");
  }
  body += concat("--", boundary_, "--");
  return body;
}

void NativeBuildFormData::add_file(std::string_view name, std::string_view file_path,
                                   std::string_view content_type, std::optional<std::string_view> file_name) {
  parts_.push(map({{"name", name},
                   {"file_name", file_name},
                   {"content_type", content_type.empty() ? kOctetStream : content_type},
                   {"file_path", file_path},
                   {"type", "file"}}));
}

void NativeBuildFormData::add_part(std::string_view name, Value data) {
  parts_.push(map({{"name", name}, {"data", std::move(data)}, {"type", "data"}}));
}

}  // namespace vuvodez
