#include "sandbox/backend/log_collector_service.h"

#include <cstdlib>

#include "sandbox/backend/multipart.h"
#include "sandbox/crypto.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr Seconds kPolicyLife = 10min;
constexpr size_t kLogLimit = 64 * 1024 * 1024;
constexpr std::string_view kLimitPrefix = "max-bytes:";

Response answer(int code, std::string_view message, const Value& data = {}) {
  return Response::json(map({{"code", code}, {"message", message}, {"data", data}}));
}

Response storage_error(int status, std::string_view code, std::string_view message) {
  return Response::text(concat("<Error><Code>", code, "</Code><Message>", message, "</Message></Error>"),
                        status);
}

std::string policy_signature(std::string_view key) { return to_hex(sha1_digest(key)); }

}  // namespace

void LogCollectorService::install() {
  backend_.route("/client_api/upload_log",
                 [this](const Request& request) { return take_form(request, "_json"); });
  backend_.route(kIngesterPath, [this](const Request& request) { return take_form(request, "resource"); });
  backend_.route("/client_api/apply_oss_policy", [this](const Request&) { return issue_policy(); });
  backend_.route(kBucketPath, [this](const Request& request) { return store_object(request); });
  backend_.route("/client_api/commit", [this](const Request& request) { return commit(request); });
}

Response LogCollectorService::take_form(const Request& request, std::string_view record_part) {
  const MultipartForm form(request);
  const FormPart* file = form.find("log_file");
  if (!file) return Response::text("no log_file", 400);
  uploads_.push_back({file->filename, file->data, json::decode(form.data(record_part))});
  return answer(0, "ok");
}

Response LogCollectorService::issue_policy() {
  const std::string ticket = concat("ticket-", ++tickets_issued_);
  const Value policy = object_policy(ticket, kLogLimit);
  policy.set("file_name", ticket + ".zip");
  return answer(0, "ok", policy);
}

Value LogCollectorService::object_policy(std::string_view ticket, size_t max_bytes) const {
  return map({{"ticket_id", ticket},
              {"host", concat("oss.example.com", kBucketPath)},
              {"accessid", "log-collector"},
              {"policy", concat(kLimitPrefix, static_cast<int64_t>(max_bytes))},
              {"signature", policy_signature(ticket)},
              {"key", ticket},
              {"expire", static_cast<int64_t>((backend_.clock().wall_time() + kPolicyLife).count())},
              {"x-oss-object-acl", "private"}});
}

std::optional<LogCollectorService::Upload> LogCollectorService::take_object(std::string_view ticket) {
  auto object = objects_.extract(std::string(ticket));
  if (!object) return std::nullopt;
  return std::move(object.mapped());
}

Response LogCollectorService::store_object(const Request& request) {
  const MultipartForm form(request);
  if (form.parts().empty() || form.parts().back().name != "file") {
    return storage_error(400, "IncorrectNumberOfFilesInPOSTRequest", "The file must come last.");
  }
  if (form.data("Signature") != policy_signature(form.data("key"))) {
    return storage_error(403, "SignatureDoesNotMatch", "The policy is not ours.");
  }
  const std::string& limit = form.data("policy");
  if (limit.starts_with(kLimitPrefix) &&
      form.parts().back().data.size() > std::strtoull(limit.c_str() + kLimitPrefix.size(), nullptr, 10)) {
    return storage_error(400, "EntityTooLarge", "Your proposed upload exceeds the maximum allowed size.");
  }
  objects_[form.data("key")] = {form.parts().back().filename, form.parts().back().data};
  return Response::json(map({{"Status", "OK"}}));
}

Response LogCollectorService::commit(const Request& request) {
  const Value body = request.json();
  std::optional<Upload> object = take_object(body["ticket_id"].text());
  if (!object) return answer(404, "nothing was stored for this ticket");
  object->record = body;
  uploads_.push_back(std::move(*object));
  return answer(0, "ok");
}

}  // namespace vuvodez::sandbox
