#include "vuvodez/platform/ios/ios_http_transport.h"

#include <memory>
#include <utility>

#include "vuvodez/core/json.h"
#include "vuvodez/libs/header.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {
namespace {

constexpr std::string_view kLimitedDownload = "http_get_file_limit_speed";

// The fields of a request record that reach the host with a POST.
Value safe_parameters(const Value& params) {
  Value safe = map({{"use_gzip", params["use_gzip"].or_else(false)}});
  for (const Value::Entry& field : params.entries()) {
    if (field.key.text().starts_with("safe_") && !field.value.is_callback()) safe.put(field.key, field.value);
  }
  return safe;
}

}  // namespace

void IosHttpTransport::process_get(std::string_view url, const Value& params, Callback cb) {
  Listener listener = take_listener(url, params);
  const auto reply_id = std::make_shared<int64_t>();
  *reply_id =
      use<HostCalls>().async_call_with_opts(get_function_for(params), deadline_of(params, cb),
                                            responding_to(ending_listener_on_failure(reply_id, cb)),
                                            {url, params["headers"], params["file"], json::encode(params)});
  listen(*reply_id, params["taskId"], std::move(listener));
}

std::string_view IosHttpTransport::get_function_for(const Value& params) const {
  using NATIVE_SUPPORT_FUNCTION_NAMES::HTTP_DOWNLOAD_RANGE;
  HostCalls& calls = use<HostCalls>();
  if (!params["file"].truthy()) return "http_get";
  if (params["enable_download_range"].truthy() && calls.is_support_function(HTTP_DOWNLOAD_RANGE)) {
    return HTTP_DOWNLOAD_RANGE;
  }
  if (params["enable_limit_speed"].truthy() && calls.has_function(kLimitedDownload)) return kLimitedDownload;
  return "http_get_file";
}

void IosHttpTransport::process_post(std::string_view url, const Value& params, const Value& content_type,
                                    const Value& body, Callback cb) {
  require_headers(params);
  use<HostCalls>().async_call_with_opts(
      "http_post", deadline_of(params, cb), responding_to(cb),
      {url, params["headers"], body, content_type, json::encode(safe_parameters(params))});
}

Callback IosHttpTransport::responding_to(Callback cb) {
  return [this, cb](const Value& status, const Value& headers, const Value& body, std::string_view extra) {
    cb(to_response(map({{"status", status}, {"headers", headers}, {"http_ext_params", json::decode(extra)}}),
                   body));
  };
}

void IosHttpTransport::send_stop(const Value& task_ids, const Value& params, Callback cb) {
  params.set("task_array", task_ids);
  use<HostCalls>().async_call("http_stop", std::move(cb), task_ids.at(0), json::encode(params));
}

HttpTransport::Event IosHttpTransport::read_event(Args values, bool) const {
  return {.type = values[2], .ext = values[3], .received = values[0], .total = values[1]};
}

void IosHttpTransport::get_headers(std::string_view url, const Value&, Callback cb) {
  use<HostCalls>().async_call(
      "http_get_headers", [cb](const Value& reply) { cb(json::decode_if_text(reply)); }, url,
      check_and_update_headers(sdk()));
}

void IosHttpTransport::add_cert(std::string_view name, std::string_view certificate, Callback cb) {
  const auto on_reply = [this, cb](const Value& text) {
    std::string error;
    const Value reply = json::decode(text.text(), &error);
    if (reply.is_nil()) {
      use<Stat>().stat_action("ios_add_cert", "wrong_type", false,
                              map({{"resp", text}, {"error_msg", error}}));
    }
    cb(reply["succ"].or_if_nil(false));
  };
  use<HostCalls>().async_call("http_add_cert", on_reply, json::encode(map({{"name", name}})), certificate);
}

void IosHttpTransport::update_with_config(const Value& config) {
  use<HostCalls>().sync_call("http_update_config", JsonRecord{config});
}

void IosHttpTransport::http_remove_cache() { use<HostCalls>().sync_call("http_remove_cache"); }

void IosHttpTransport::http_enable_cache(const Value& is_open) {
  use<HostCalls>().sync_call("http_enable_cache", is_open);
}

}  // namespace vuvodez
