#include "vuvodez/platform/windows/windows_http_transport.h"

#include <memory>
#include <utility>

#include "vuvodez/core/json.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

void WindowsHttpTransport::process_get(std::string_view url, const Value& params, Callback cb) {
  use<Log>().plain("HTTP GET: ", mask_secrets(url));
  Listener listener = take_listener(url, params);
  const auto reply_id = std::make_shared<int64_t>();
  *reply_id = send(params["file"].truthy() ? "http_get_file" : "http_get", params,
                   ending_listener_on_failure(reply_id, std::move(cb)), {url, params["headers"], params});
  listen(*reply_id, params["taskId"], std::move(listener));
}

// The content type travels in the headers.
void WindowsHttpTransport::process_post(std::string_view url, const Value& params, const Value&,
                                        const Value& body, Callback cb) {
  use<Log>().plain("HTTP POST: ", mask_secrets(url));
  require_headers(params);
  send("http_post", params, std::move(cb), {url, params["headers"], body});
}

int64_t WindowsHttpTransport::send(std::string_view function, const Value& params, Callback cb, Args args) {
  return use<HostCalls>().async_call_with_opts(
      function, deadline_of(params, cb),
      [this, cb](const Value& reply, const Value& chunk) { cb(own_response(reply, chunk)); }, args);
}

void WindowsHttpTransport::send_stop(const Value& task_ids, const Value& params, Callback cb) {
  const auto on_reply = [cb](const Value& reply, const Value& chunk) {
    const Value record = table_or_empty(reply);
    record.set("body", chunk);
    cb(record["succ"].or_if_nil(false), record);
  };
  use<HostCalls>().async_call("http_stop_file", on_reply, task_ids.at(0), params);
}

void WindowsHttpTransport::add_cert(std::string_view name, std::string_view certificate, Callback cb) {
  add_trust("http_add_cert", map({{"name", name}}), certificate, std::move(cb));
}

void WindowsHttpTransport::add_cert_pin(std::string_view host_pattern, std::string_view name,
                                        std::string_view key, Callback cb) {
  add_trust("http_add_cert_pin", map({{"name", name}, {"host_pattern", host_pattern}}), key, std::move(cb));
}

void WindowsHttpTransport::add_trust(std::string_view function, const Value& description,
                                     std::string_view bytes, Callback cb) {
  // Some hosts encode this reply twice.
  use<HostCalls>().async_call(
      function, [cb](const Value& reply) { cb(json::decode_if_text(reply)["succ"].or_if_nil(false)); },
      json::encode(description), bytes);
}

void WindowsHttpTransport::update_with_config(const Value& config) {
  use<HostCalls>().sync_call("http_update_download_config", table_or_empty(config));
}

}  // namespace vuvodez
