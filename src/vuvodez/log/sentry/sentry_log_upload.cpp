/*
 * Sends log lines as signed JSON records to a forwarding host. Errors and warnings go out at once,
 * each in its own record; info lines collect in batch_ until the limit is reached or
 * sentry_log_info_sent_all_cache is called. init must run first, because it supplies the secret
 * for the signature and the host for the URL. Both ways use signed_record for the common fields
 * and send for the request, whose outcome is only logged.
 */
#include "vuvodez/log/sentry/sentry_log_upload.h"

#include <array>
#include <limits>
#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "sentry#log_upload";
constexpr std::string_view kRecordPath = "/v1/log", kBatchPath = "/v1/logs";
constexpr int kDefaultBatchSize = 20;
// Fills the message when there is none, and the level and message of a batch, since these are
// signed fields and must be present.
constexpr std::string_view kBlank = " ";
// The signature joins the fields in this order, so reordering the list changes every signature.
constexpr std::array kSignedFields{"account", "environment", "level",  "msg",       "os",
                                   "product", "role",        "server", "timestamp", "ver"};

}  // namespace

SentryLogUpload::SentryLogUpload(Sdk& sdk) : Vendor(sdk, "SENTRY", operations_of<SentryLogUpload>()) {}

void SentryLogUpload::init(const VendorOptions& opt, const Callback& cb) {
  require(opt["appid"].has_text(), "log forwarding needs an appid");
  require(opt["secret"].has_text(), "log forwarding needs a secret");
  opt_ = opt;
  if (opt["log_info_limit"].is_nil()) opt.record().set("log_info_limit", kDefaultBatchSize);
  // A domain of spaces alone counts as missing and gives way to the host from the settings.
  host_name_ = trim(opt["log_url_domain"].text());
  if (host_name_.empty()) host_name_ = settings().log_forwarding_host;
  cb(true);
}

void SentryLogUpload::sentry_log_error_event(const Value& msg, const Value& tags, const Value& extra_params) {
  send(kRecordPath, signed_record("Error", msg, tags, extra_params));
}

void SentryLogUpload::sentry_log_warning_event(const Value& msg, const Value& tags,
                                               const Value& extra_params) {
  send(kRecordPath, signed_record("Warning", msg, tags, extra_params));
}

void SentryLogUpload::sentry_log_info_event(const Value& msg, const Value& tags, const Value& extra_params) {
  // A copy, since the game may reuse its maps; and checked now, so that one line cannot spoil its batch.
  const Value entry = deep_copy(map({{"ext", extra_params},
                                     {"level", "Info"},
                                     {"msg", msg},
                                     {"tags", tags},
                                     {"timestamp", to_text(sdk().wall_time())}}));
  require(json::encode(entry).has_value(), "the log line cannot be written as JSON");

  if (batch_.is_nil()) {
    // The head of a batch is made with its first line, so its account, role and time are those of
    // that moment. The lines are added after signing, which is possible because `logs` is not a
    // signed field.
    batch_ = signed_record(kBlank, kBlank, {}, {});
    batch_.set("logs", list());
  }
  batch_["logs"].push(entry);
  // With the default of 20, the twentieth line sends the batch; with a limit of 0 or 1 each line
  // goes at once. A shorter batch waits here until sentry_log_info_sent_all_cache is called, as no
  // timer sends it.
  const int64_t limit =
      read_count_or(opt_["log_info_limit"], 0, std::numeric_limits<int64_t>::max(), kDefaultBatchSize);
  if (static_cast<int64_t>(batch_["logs"].size()) >= limit) sentry_log_info_sent_all_cache();
}

void SentryLogUpload::sentry_log_info_sent_all_cache() {
  // The exchange empties batch_ as it hands the record over, so the next info line starts a new
  // batch while the request is still running. Lines of a failed request are not put back.
  if (!batch_.is_nil()) send(kBatchPath, std::exchange(batch_, Value()));
}

Value SentryLogUpload::signed_record(std::string_view level, const Value& msg, const Value& tags,
                                     const Value& ext) {
  require(opt_["secret"].has_text(), "log forwarding is not initialised");
  // Before a role is chosen, the role and server fields hold the text "nil", so they are present
  // and signed like real ids.
  const Value role = use<Session>().PLAYER_INFO.get();
  const Value version = use<Sysinfo>().app_version_name();
  Value record = map({{"account", use<Session>().USER_INFO.get("uid", "nil")},
                      {"environment", use<Config>().get_config(config_key::PRODUCT)},
                      {"level", level},
                      {"msg", msg.or_else(kBlank)},
                      {"os", name_of(os())},
                      {"product", opt_["product"].or_else(opt_["product_code"])},
                      {"role", role.is_nil() ? Value("nil") : role["player_id"]},
                      {"server", role.is_nil() ? Value("nil") : role["server_id"]},
                      {"timestamp", to_text(sdk().wall_time())},
                      {"ver", version.has_text() ? version : Value("0")},
                      {"tags", with_device_tag(tags)},
                      {"ext", ext},
                      {"appid", opt_["appid"]}});
  // Catches values that may be absent, such as the product or a role's player_id, before sign
  // reads them.
  for (const std::string_view field : kSignedFields)
    require(record.has(field), concat("the log record has no ", field));
  // Added last, as it covers just the fields in kSignedFields; tags, ext and appid may change
  // without affecting it.
  record.set("sign", sign(record));
  return record;
}

Value SentryLogUpload::with_device_tag(const Value& tags) const {
  Value tagged = table_or_empty(tags);
  const Value pzdid = use<Sysinfo>().pzdid();
  // A `pzdid` tag set by the caller wins over the device's own, and an empty device value adds no
  // tag.
  if (!tagged.has("pzdid") && pzdid.has_text()) tagged.set("pzdid", pzdid);
  return tagged;
}

std::string SentryLogUpload::sign(const Value& record) const {
  const std::string secret = opt_["secret"].text();
  std::string text;
  // Names and values are joined without separators: account 42 followed by environment x gives
  // "account42environmentx". The secret then serves both as the last line of the text and as the
  // HMAC key.
  for (const std::string_view field : kSignedFields) text += concat(field, record[field]);
  return use<Crypt>().base64encode(use<Crypt>().hmac_sha1(secret, concat(text, '\n', secret)));
}

void SentryLogUpload::send(std::string_view path, const Value& record) {
  Log& log = use<Log>();
  log.debug(kTag, "sentry------http - start");
  // The callback captures the log and not `this`, so it does not depend on this object when the
  // response arrives. Success is judged by status 200 alone; the body is not read.
  use<HttpClient>().post(concat("https://", host_name_, path),
                         map({{"trace", true}, {"acceptable", CT_JSON}}), CT_JSON, record,
                         [&log](const Value& response) {
                           log.debug(kTag, "sentry------http - end");
                           if (response["status"] == 200) return log.debug(kTag, " log upload success");
                           log.debug(kTag, " http error, resp.status = ", response["status"]);
                         });
}

void SentryLogUpload::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.function("sentry_log_error_event", &SentryLogUpload::sentry_log_error_event);
  exports.function("sentry_log_warning_event", &SentryLogUpload::sentry_log_warning_event);
  exports.function("sentry_log_info_event", &SentryLogUpload::sentry_log_info_event);
  exports.function("sentry_log_info_sent_all_cache", &SentryLogUpload::sentry_log_info_sent_all_cache);
}

}  // namespace vuvodez
