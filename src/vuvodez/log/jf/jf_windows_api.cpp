#include "vuvodez/log/jf/jf_windows_api.h"

#include <optional>
#include <string_view>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/libs/gzip.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/log/jf/jf_windows_config.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "jf#BASE_JF_WINDOWS_API";
constexpr std::string_view kUploadError = "upload error";
constexpr int kCompressionLevel = 5;
constexpr int kNoCode = -1;

std::optional<std::string> compress(std::string_view text) {
  return ZlibStream::deflate(kCompressionLevel, MAXIMUM_WINDOWBITS + GZIP_WINDOWBITS)
      .feed(text, ZlibStream::Flush::kFinish);
}

}  // namespace

void JfWindowsApi::upload(const Value& records, Callback cb) {
  const std::string url = use<JfWindowsConfig>().get_api_server();
  if (url.empty()) {
    use<Log>().warn(kTag, "jf api server is nil");
    return;
  }
  const std::string lines = json_lines(records);
  if (lines.empty()) {
    cb(false, kNoCode, kUploadError);
    return;
  }
  FormData form(sdk());
  form.add_part("data", compress(lines), "binary/octet-stream", {}, "vemra-log");
  use<HttpClient>().post(url, map({{"headers", map({{"User-Agent", "ZUT"}})}}), form.content_type(),
                         form.build(), [this, cb](const Value& response) { answer(response, cb); });
}

std::string JfWindowsApi::json_lines(const Value& records) const {
  std::string lines;
  for (const Value& record : records.items()) {
    const std::optional<std::string> line = json::encode(record);
    if (!line) {
      use<Log>().warn(kTag, "skip event that cannot be encoded: ", record["event"]);
      continue;
    }
    if (!lines.empty()) lines += '\n';
    lines += *line;
  }
  return lines;
}

void JfWindowsApi::answer(const Value& response, const Callback& cb) const {
  if (response["status"] != 200) {
    use<Log>().warn(kTag, "http error");
    cb(false, response["status"], "HTTP error");
    return;
  }
  const Value body = json::decode_if_text(response["body"]);
  if (body["code"] != 0) {
    use<Log>().warn(kTag, kUploadError);
    cb(false, body["code"].or_else(kNoCode), kUploadError);
    return;
  }
  cb(true, body);
}

void JfWindowsApi::describe(Exports& exports) { exports.function("upload", &JfWindowsApi::upload); }

}  // namespace vuvodez
