#include "sandbox/backend/download_service.h"

#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr std::string_view kFolder = "/files/";
constexpr std::string_view kRangeUnit = "bytes=";
constexpr int kPartialContent = 206, kNotFound = 404, kRangeNotSatisfiable = 416;

// The start of "bytes=N-", the only form that the SDK sends; nothing when the whole file is to go out.
// If-Range may name the ETag or the Last-Modified time.
std::optional<size_t> range_start(const Request& request, std::string_view etag, std::string_view modified) {
  const std::string range = request.header("range"), condition = request.header("if-range");
  if (!range.starts_with(kRangeUnit) || !range.ends_with('-')) return std::nullopt;
  if (!condition.empty() && condition != etag && condition != modified) return std::nullopt;
  return to_number(range.substr(kRangeUnit.size(), range.size() - kRangeUnit.size() - 1)).integer();
}

}  // namespace

void DownloadService::install() {
  backend_.route(concat(kFolder, '*'), [this](const Request& request) { return serve(request); });
  publish("sample.txt", "A file to download.\n");
}

std::string DownloadService::publish(std::string_view name, std::string bytes) {
  std::string etag = concat('"', std::hash<std::string>()(bytes), '"');
  // Each publication is a second later than the one before.
  std::string modified = concat("Mon, 28 Dec 2026 00:00:", publications_++ % 60, " GMT");
  files_[std::string(name)] = {std::move(bytes), std::move(etag), std::move(modified)};
  return concat("https://cdn.example.com", kFolder, name);
}

void DownloadService::cut(std::string_view name, size_t after, int times) {
  const Backend::Filter break_off = [after](const Request& request, const Backend::Handler& next) {
    Response response = next(request);
    response.cut_after = after;
    return response;
  };
  backend_.script(concat(kFolder, name), break_off, times);
}

Response DownloadService::serve(const Request& request) const {
  const auto found = files_.find(request.path.substr(request.path.find(kFolder) + kFolder.size()));
  if (found == files_.end()) return Response::failure(kNotFound);
  const Published& file = found->second;
  const std::optional<size_t> start = range_start(request, file.etag, file.last_modified);
  if (start && *start >= file.bytes.size()) return Response::failure(kRangeNotSatisfiable);

  Response response{.headers = {{"content-type", "application/octet-stream"},
                                {"etag", file.etag},
                                {"last-modified", file.last_modified}},
                    .body = file.bytes.substr(start.value_or(0))};
  if (start) {
    response.status = kPartialContent;
    response.headers["content-range"] =
        concat("bytes ", *start, '-', file.bytes.size() - 1, '/', file.bytes.size());
  }
  return response;
}

}  // namespace vuvodez::sandbox
