#include "vuvodez/services/oss.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/host_calls.h"

namespace vuvodez {
namespace {

// The form's fields, in the order the store demands, with the policy field that each carries.
constexpr std::pair<std::string_view, std::string_view> kFormFields[] = {
    {"OSSAccessKeyId", "accessid"}, {"policy", "policy"},
    {"Signature", "signature"},     {"key", "key"},
    {"Expires", "expire"},          {"x-oss-object-acl", "x-oss-object-acl"},
    {"callback", "callback"}};

constexpr std::pair<std::string_view, int> kStorageErrors[] = {{"FieldItemTooLong", 4001},
                                                               {"InvalidArgument", 4002},
                                                               {"InvalidDigest", 4003},
                                                               {"EntityTooLarge", 4004},
                                                               {"InvalidEncryptionAlgorithmError", 4005},
                                                               {"IncorrectNumberOfFilesInPOSTRequest", 4006},
                                                               {"KmsServiceNotEnabled", 4031},
                                                               {"FileAlreadyExists", 4091},
                                                               {"FileImmutable", 4092}};

constexpr std::pair<std::string_view, std::string_view> kFileTypes[] = {
    {"image", "image/*"}, {"video", "video/*"}, {"audio", "audio/*"}, {"text", "text/*"}};

// The store's resize modes.
constexpr std::pair<std::string_view, std::string_view> kScaleTypes[] = {
    {"LFIT", "lfit"}, {"MFIT", "mfit"}, {"FILL", "fill"}, {"PAD", "pad"}, {"FIXED", "fixed"}};

template <class Pairs>
Value table_of(const Pairs& pairs) {
  const Value table = map();
  for (const auto& [key, value] : pairs) table.set(key, value);
  return table;
}

// "Sun, 06 Nov 1994 08:49:37 GMT", whatever the locale.
std::string http_date(int64_t unix_time) {
  namespace chrono = std::chrono;
  constexpr std::array kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  constexpr std::array kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto two_digits = [](int64_t number) { return concat(number < 10 ? "0" : "", number); };

  const chrono::sys_seconds time{chrono::seconds(unix_time)};
  const auto day = chrono::floor<chrono::days>(time);
  const chrono::year_month_day date(day);
  const int64_t seconds = (time - day).count();
  return concat(kDays[chrono::weekday(day).c_encoding()], ", ", two_digits(static_cast<unsigned>(date.day())),
                ' ', kMonths[static_cast<unsigned>(date.month()) - 1], ' ', static_cast<int>(date.year()),
                ' ', two_digits(seconds / 3600), ':', two_digits(seconds / 60 % 60), ':',
                two_digits(seconds % 60), " GMT");
}

std::optional<std::string> element(const std::string& document, std::string_view name) {
  const std::string opening = concat('<', name, '>');
  const size_t start = document.find(opening), end = document.find(concat("</", name, '>'), start);
  if (end == std::string::npos) return std::nullopt;
  return document.substr(start + opening.size(), end - start - opening.size());
}

// (false, code, message) from the store's error document.
Values refusal_of(const Value& response) {
  // The HTTP layer decodes a JSON reply whatever its status; its text is the message all the same.
  const Value given = response["body"];
  const std::string body =
      given.is_text() || given.is_nil() ? given.text() : json::encode(given).value_or("");
  const auto storage_code = element(body, "Code"), message = element(body, "Message");
  if (!storage_code || !message) return {false, response["status"], body};

  Value code = response["status"];
  for (const auto& [name, number] : kStorageErrors) {
    if (name == *storage_code) code = number;
  }
  return {false, code, concat(*storage_code, " : ", *message)};
}

// Whether every field of the policy that the form sends has a text: a table or a callback has none but its
// address.
bool has_form_texts(const Value& policy) {
  for (const auto& [name, field] : kFormFields) {
    if (!has_id_text(policy[field])) return false;
  }
  return has_id_text(policy["file_name"]);
}

}  // namespace

std::optional<std::string_view> file_type_of(const Value& media_type) {
  for (const auto& [name, content_type] : kFileTypes) {
    if (media_type == name) return content_type;
  }
  return std::nullopt;
}

std::string Oss::get_thumb_url(const Value& url, const Value& thumb_config) {
  const std::string address = id_text(url, "url");
  const Value width = thumb_config["width"], height = thumb_config["height"];
  if (width.is_nil() && height.is_nil()) return address;

  const Value scale_type = thumb_config["scale_type"].or_if_nil("fill");
  std::string process = concat("image/resize,m_", id_text(scale_type, "scale_type"));
  if (!width.is_nil()) process += concat(",w_", id_text(width, "width"));
  if (!height.is_nil()) process += concat(",h_", id_text(height, "height"));
  if (scale_type == "pad" && !thumb_config["pad_color"].is_nil())
    process += concat(",color_", id_text(thumb_config["pad_color"], "pad_color"));
  // An address that already has a query keeps it: the processing is one more parameter.
  return concat(address, address.find('?') == std::string::npos ? "?" : "&", "x-oss-process=", process);
}

void describe_input_types(Exports& exports) {
  exports.constant("INPUT_TYPE", map({{"DATA", INPUT_TYPE::DATA}, {"PATH", INPUT_TYPE::PATH}}));
}

void Oss::upload_file(const Value& file, const Value& file_type, const Value& media_type, const Value& policy,
                      Callback cb) {
  const Value bytes =
      file_type == INPUT_TYPE::PATH ? Value(use<FileSystem>().readfile_fullpath(file.text())) : file;
  if (!bytes.is_text() || !media_type.is_text() || !policy["host"].has_text() || !has_form_texts(policy)) {
    use<HostCalls>().answer_later(std::move(cb), {false, -1, "input params is invalid"});
    return;
  }

  FormData form(sdk());
  for (const auto& [name, field] : kFormFields)
    form.add_simple_part(std::string(name), to_text(policy[field].or_else("")));
  const Value file_name = policy["file_name"];
  form.add_part("file", bytes, media_type.text(), {},
                file_name.truthy() ? std::optional(to_text(file_name)) : std::nullopt);

  const Value params = map({{"headers", map({{"Date", http_date(sdk().wall_time())}})}});
  use<HttpClient>().post(
      "https://" + policy["host"].text(), params, form.content_type(), form.build(),
      [cb](const Value& response) {
        cb.apply(response["status"] == 200 ? Values{true, response["body"]} : refusal_of(response));
      });
}

void Oss::describe(Exports& exports) {
  describe_input_types(exports);
  exports.function("upload_file", &Oss::upload_file);
  exports.function("get_thumb_url", &Oss::get_thumb_url);
  exports.constant("FILE_TYPE", table_of(kFileTypes));
  exports.constant("SCALE_TYPE", table_of(kScaleTypes));
}

}  // namespace vuvodez
