/*
 * `create` merges a record, encodes it and posts it to an address made from the configured trace
 * base and product, then reports the outcome to the callback. `sdk_create` gathers the environment
 * and role for an error of the SDK itself and goes through `create`.
 */
#include "vuvodez/log/crash_trace.h"

#include <optional>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#trace";
// Portable C++ cannot walk the stack, so the trace holds the one frame that is known.
constexpr std::string_view kStackTrace = "\nstack traceback:\n\tin function 'vuvodez_trace.sdk_create'";
// Given as the status when nothing was posted or the response carries none.
constexpr int kNoStatus = -1;

}  // namespace

// Called only to fill `product_`; an empty result is not final, as the next call reads the
// configuration again.
void CrashTrace::load() { product(); }

const std::string& CrashTrace::product() {
  if (product_.empty()) product_ = to_lower(use<Config>().get_config(config_key::PRODUCT).text());
  return product_;
}

void CrashTrace::create(const Value& crash_id, const Value& type, const Value& data, Callback cb) {
  require(data.is_table(), "data should be a table");
  const Value record = map({{"crashid", crash_id}, {"type", type}});
  record.update(data);
  const std::optional<std::string> text = json::encode(record);
  if (!text || product().empty()) {
    // Either failure ends here before anything is posted. When both apply, the encoding is the one
    // named.
    const std::string_view reason = text ? "product is not configured" : "data cannot be encoded";
    use<Log>().warn(kTag, "create skip, ", reason);
    return use<HostCalls>().answer_later(std::move(cb), {false, kNoStatus, reason});
  }

  const std::string url = concat(use<Config>().get_config("trace").text(), "/dl/", product(), "/create");
  use<Log>().debug(kTag, "create trace_url:", url);
  use<HttpClient>().post(url, map({{"acceptable", CT_JSON}}), CT_URLENCODED, map({{"data", text}}),
                         [cb](const Value& response) {
                           const Value status = response["status"];
                           // Anything but these two counts as failure, a response without a status
                           // too.
                           if (status == 200 || status == 201) {
                             cb(true);
                           } else {
                             cb(false, status.or_else(kNoStatus), response["body"]["message"].or_else(""));
                           }
                         });
}

void CrashTrace::sdk_create(std::string_view message, const Value& type, const Value& data) {
  // Cloned because the token is erased next: the session's own record has to keep it.
  const Value role = use<Session>().PLAYER_INFO.clone();
  if (role.is_table()) role.erase("player_token");

  const Value details = table_or_empty(data);
  // Set after the caller's data is taken over, so these three replace fields of the same names.
  details.set("msg", concat(message, kStackTrace));
  details.set("env_info", use<Stat>().env_info());
  details.set("player_info", role);
  const Crypt& crypt = use<Crypt>();
  // The id is a hash of the message alone, without the stack text, type or data, so equal messages
  // share one id.
  create(crypt.hexencode(crypt.hashkey(message)), type, details);
}

void CrashTrace::describe(Exports& exports) {
  exports.function("create", &CrashTrace::create);
  exports.function("sdk_create", &CrashTrace::sdk_create);
}

}  // namespace vuvodez
