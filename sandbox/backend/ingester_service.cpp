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

// What the ingester takes: the OTLP JSON form of the logs and spans documents, with the maker's two
// departures (decimal ids, every number a double). A fault names the first place that breaks it.
bool has_only(const Value& object, std::initializer_list<std::string_view> allowed) {
  if (!object.is_table() || (object.is_list() && !object.empty())) return false;
  for (const auto& entry : object.entries()) {
    if (!entry.key.is_text()) return false;
    if (std::find(allowed.begin(), allowed.end(), entry.key.view()) == allowed.end()) return false;
  }
  return true;
}

bool is_digits(const Value& value) {
  return value.has_text() &&
         std::all_of(value.view().begin(), value.view().end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_nonempty_list(const Value& value) { return value.is_list() && !value.empty(); }

std::optional<std::string> kv_list_fault(const Value& list, int level);

std::optional<std::string> any_value_fault(const Value& value, int level) {
  if (!value.is_map() || value.size() != 1) return "a value holds not exactly one member";
  if (value["boolValue"].is_bool() || value["doubleValue"].is_number() || value["stringValue"].is_text()) {
    return std::nullopt;
  }
  const Value kvlist = value["kvlistValue"];
  if (!has_only(kvlist, {"values"})) return "a value is of no known kind";
  if (kvlist.empty()) return std::nullopt;
  return kv_list_fault(kvlist["values"], level + 1);
}

std::optional<std::string> kv_list_fault(const Value& list, int level) {
  if (level > 10) return "key-value lists nest too deeply";
  if (!is_nonempty_list(list)) return "a key-value list is no list or empty";
  for (const Value& entry : list.items()) {
    if (!has_only(entry, {"key", "value"}) || !entry["key"].is_text()) return "a key-value is malformed";
    if (auto fault = any_value_fault(entry["value"], level)) return fault;
  }
  return std::nullopt;
}

std::optional<std::string> record_fault(const Value& log) {
  if (!has_only(log, {"name", "timeUnixNano", "attributes", "body"})) return "a log has unknown members";
  if (!log["name"].is_text() || !is_digits(log["timeUnixNano"])) return "a log's name or time is malformed";
  if (!log["attributes"].is_nil()) {
    if (auto fault = kv_list_fault(log["attributes"], 0)) return fault;
  }
  const Value body = log["body"];
  if (!has_only(body, {"kvlistValue"}) || body.size() != 1) return "a log's body is malformed";
  return any_value_fault(body, -1);
}

std::optional<std::string> span_fault(const Value& span) {
  if (!has_only(span, {"traceId", "spanId", "parentSpanId", "name", "startTimeUnixNano", "endTimeUnixNano",
                       "attributes"})) {
    return "a span has unknown members";
  }
  if (!span["traceId"].has_text() || !span["spanId"].has_text() || !span["name"].is_text())
    return "a span's ids or name are malformed";
  if (!span["parentSpanId"].is_nil() && !span["parentSpanId"].has_text())
    return "a span's parent is malformed";
  if (!is_digits(span["startTimeUnixNano"])) return "a span's start is malformed";
  if (!span["endTimeUnixNano"].is_nil() && !is_digits(span["endTimeUnixNano"]))
    return "a span's end is malformed";
  if (span["attributes"].is_nil()) return std::nullopt;
  return kv_list_fault(span["attributes"], 0);
}

std::optional<std::string> otlp_fault(const Value& document, std::string_view kind) {
  const bool is_logs = kind != "traces";
  const std::string_view top = is_logs ? "resourceLogs" : "resourceSpans";
  const std::string_view library = is_logs ? "instrumentationLibraryLogs" : "instrumentationLibrarySpans";
  const std::string_view records = is_logs ? "logs" : "spans";
  if (!has_only(document, {top}) || !document[top].is_list() || document[top].size() != 1)
    return "no single resource";
  const Value resource = document[top].at(0);
  if (!has_only(resource, {"resource", library}) || !has_only(resource["resource"], {"attributes"}))
    return "the resource is malformed";
  // A resource without labels is written as an empty list; a record's empty list is left out instead.
  const Value labels = resource["resource"]["attributes"];
  if (!labels.is_table() || !labels.empty()) {
    if (auto fault = kv_list_fault(labels, 0)) return fault;
  }
  const Value libraries = resource[library];
  if (!libraries.is_list() || libraries.size() != 1) return "no single instrumentation library";
  const Value holder = libraries.at(0);
  const bool is_holder = is_logs ? has_only(holder, {"logs", "instrumentationLibrary"}) &&
                                       has_only(holder["instrumentationLibrary"], {})
                                 : has_only(holder, {"spans"});
  if (!is_holder) {
    return "the instrumentation library is malformed";
  }
  if (!is_nonempty_list(holder[records])) return "no records";
  for (const Value& record : holder[records].items()) {
    if (auto fault = is_logs ? record_fault(record) : span_fault(record)) return fault;
  }
  return std::nullopt;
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
    keep_latest(documents_, {"crash", report}, kKeptDocuments);
    return Response::json(map({{"code", 0}}));
  });
  backend_.route("/v1/files/flamegraph", [this](const Request& request) {
    const MultipartForm form(request);
    const FormPart* file = form.find("file");
    if (!file) return Response::failure(400);
    keep_latest(documents_,
                {"flamegraph", map({{"path", request.path},
                                    {"file_name", file->filename},
                                    {"data", file->data},
                                    {"resource", json::decode(form.data("resource"))}})},
                kKeptDocuments);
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
  const std::optional<std::string> fault = document.is_map()
                                               ? otlp_fault(document, kind)
                                               : std::optional<std::string>("the body is no JSON object");
  if (fault) {
    malformed_.push_back(*fault);
    return Response::failure(400);
  }
  if (!carries_token(document)) return Response::failure(kBadToken);
  keep_latest(documents_, {std::string(kind), document}, kKeptDocuments);
  return Response::json(map({{"code", 0}}));
}

void IngesterService::forget_documents() {
  documents_.clear();
  malformed_.clear();
}

std::vector<Value> IngesterService::documents(std::string_view kind) const {
  std::vector<Value> found;
  for (const auto& [name, document] : documents_) {
    if (name == kind) found.push_back(document);
  }
  return found;
}

}  // namespace vuvodez::sandbox
