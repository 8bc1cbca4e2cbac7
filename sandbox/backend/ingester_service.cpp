#include "sandbox/backend/ingester_service.h"

#include <algorithm>

#include "sandbox/backend/multipart.h"
#include "sandbox/deployment.h"
#include "vuvodez/core/json.h"
#include "vuvodez/libs/gzip.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kBadToken = 401;

std::string host_of(std::string_view url) {
  if (const size_t scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  return std::string(url.substr(0, url.find_first_of(":/")));
}

bool carries_token(const Value& document) {
  const Value top = document["resourceLogs"].at(0).or_if_nil(document["resourceSpans"].at(0));
  for (const Value& attribute : top["resource"]["attributes"].items()) {
    if (attribute["key"] == "token") return attribute["value"]["stringValue"] == IngesterService::kToken;
  }
  return false;
}

}  // namespace

void IngesterService::install() {
  const Settings settings = sandbox_settings();
  hosts_ = {host_of(settings.apm_ingester_url), host_of(settings.apm_ingester_test_url)};
  backend_.route("/v1/token", [this](const Request&) {
    ++token_requests_;
    return Response::text(std::string(kToken));
  });
  backend_.route("/v1/stats", [this](const Request& request) { return take(request, "stats"); });
  backend_.route("/v1/traces", [this](const Request& request) { return take(request, "traces"); });
  // Crash reports carry no token: they must arrive even when none was granted.
  backend_.route("/v1/report_dorix_crash", [this](const Request& request) {
    const Value report = json::decode(request.body);
    if (!report.is_map()) return Response::failure(400);
    documents_.emplace_back("crash", report);
    return Response::json(map({{"code", 0}}));
  });
  backend_.route("/v1/files/flamegraph", [this](const Request& request) {
    const MultipartForm form(request);
    const FormPart* file = form.find("file");
    if (!file) return Response::failure(400);
    documents_.emplace_back("flamegraph", map({{"path", request.path},
                                               {"file_name", file->filename},
                                               {"data", file->data},
                                               {"resource", json::decode(form.data("resource"))}}));
    return Response::json(map({{"code", 0}}));
  });
  backend_.add_filter([this](const Request& request, const Backend::Handler& next) {
    if (!is_ingester(request) || !request.path.ends_with("/v1/logs")) return next(request);
    return take(request, "logs");
  });
}

bool IngesterService::is_ingester(const Request& request) const {
  return std::find(hosts_.begin(), hosts_.end(), request.host) != hosts_.end();
}

Response IngesterService::take(const Request& request, std::string_view kind) {
  std::string body = request.body;
  if (request.header("content-encoding") == "gzip") {
    const std::optional<std::string> unpacked = un_gzip_data(body);
    if (!unpacked) return Response::failure(400);
    body = *unpacked;
  }
  const Value document = json::decode(body);
  if (!document.is_map()) return Response::failure(400);
  if (!carries_token(document)) return Response::failure(kBadToken);
  documents_.emplace_back(std::string(kind), document);
  return Response::json(map({{"code", 0}}));
}

std::vector<Value> IngesterService::documents(std::string_view kind) const {
  std::vector<Value> found;
  for (const auto& [name, document] : documents_) {
    if (name == kind) found.push_back(document);
  }
  return found;
}

}  // namespace vuvodez::sandbox
