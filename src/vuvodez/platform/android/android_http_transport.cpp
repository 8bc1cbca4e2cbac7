#include "vuvodez/platform/android/android_http_transport.h"

#include <optional>
#include <string>
#include <utility>

#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/host_calls.h"

namespace vuvodez {
namespace {

constexpr int kLowestFirstTag = 1000, kHighestFirstTag = 9999;
// The most that the record buffer keeps between downloads.
constexpr size_t kKeptRecordBytes = 4096;

}  // namespace

void AndroidHttpTransport::load() {
  next_tag_ = sdk().random(kLowestFirstTag, kHighestFirstTag);
  HttpTransport::load();
}

void AndroidHttpTransport::process_get(std::string_view url, const Value& params, Callback cb) {
  send("HTTP_GET", url, params, {}, take_listener(url, params), std::move(cb));
}

// The host takes the content type from the request record.
void AndroidHttpTransport::process_post(std::string_view url, const Value& params, const Value&,
                                        const Value& body, Callback cb) {
  Listener listener = take_listener(url, params);
  listener.header_cb = {};
  send("HTTP_POST", url, params, body, std::move(listener), std::move(cb));
}

void AndroidHttpTransport::send(std::string_view code, std::string_view url, const Value& params,
                                const Value& body, Listener listener, Callback cb) {
  Value task_id = params["taskId"];
  if (!task_id.truthy()) {
    params.set("taskId", concat("mivo_http_", next_tag_++));
    task_id = params["taskId"];
  }
  HostCalls& host_calls = use<HostCalls>();
  // The record's text is written without building the record; one that JSON cannot carry is refused as any
  // is.
  std::optional<std::string> record = json::encode_fields({{"url", url}, {"params", params}});
  const int64_t reply_id = record
                               ? host_calls.async_command_text(code, Value(std::move(*record)),
                                                               responding(cb), body, deadline_of(params, cb))
                               : host_calls.async_command(code, map({{"url", url}, {"params", params}}),
                                                          responding(cb), body, deadline_of(params, cb));
  listen_to(reply_id, task_id, std::move(listener));
}

// The text that `send` writes, for a download that has a task id, no time-out and its headers, as the file
// task's has: the rest go the record's way.
bool AndroidHttpTransport::send_download_fields(const Value& url, std::initializer_list<Field> fields,
                                                DownloadListeners& listeners, Callback& cb,
                                                bool status_only) {
  Value task_id, file;
  bool has_headers = false;
  for (const Field& field : fields) {
    if (field.key == "taskId") task_id = field.value;
    if (field.key == "file") file = field.value;
    if (field.key == "headers") has_headers = field.value.is_table();
    if (field.key == "timeout" && !field.value.is_nil()) return false;
  }
  if (!task_id.truthy() || !has_headers) return false;
  // Written in a kept buffer: the text is then copied once, into its value.
  std::string& record = record_text_;
  record.assign(R"({"url":)");
  json::append_text(record, url.view());
  record.append(R"(,"params":)");
  // The fields stand one table deep in the command, as the record's would.
  if (!json::encode_fields_to(record, fields, json::EmptyTables::kByKind, /*depth=*/1)) return false;
  record.push_back('}');
  Listener listener{.url = url,
                    .file = file,
                    .progress = std::move(listeners.progress),
                    .header_cb = std::move(listeners.header_cb),
                    .reads_progress_headers = false};
  if (!listener.file.truthy() || !listener.progress) listener = Listener();
  HostCalls& host_calls = use<HostCalls>();
  // Only the status is read of the reply: its headers and the rest are parsed over, and nothing is made of
  // them unless making them logs.
  const int64_t reply_id = status_only
                               ? host_calls.async_command_unread(
                                     "HTTP_GET", Value(std::string_view(record)),
                                     [this, cb = std::move(cb)](const Value& reply, const Value& chunk) {
                                       cb(reply_status(reply, chunk));
                                     })
                               : host_calls.async_command_text("HTTP_GET", Value(std::string_view(record)),
                                                               responding(std::move(cb)), {}, {});
  if (record.capacity() > kKeptRecordBytes) std::string().swap(record);
  listen_to(reply_id, task_id, std::move(listener));
  return true;
}

Callback AndroidHttpTransport::responding(Callback cb) {
  return
      [this, cb = std::move(cb)](const Value& reply, const Value& chunk) { cb(own_response(reply, chunk)); };
}

void AndroidHttpTransport::listen_to(int64_t reply_id, const Value& task_id, Listener listener) {
  unregister_progress_cb(task_id);
  listen(reply_id, task_id, std::move(listener));
}

void AndroidHttpTransport::send_stop(const Value& task_ids, const Value& params, Callback cb) {
  use<HostCalls>().async_command(
      "HTTP_STOP", map({{"taskId", task_ids.at(0)}, {"taskIdArr", task_ids}}),
      [cb](const Value& reply) { cb(reply["succ"].or_if_nil(false), table_or_empty(reply)); }, {},
      deadline_of(params, [cb] { cb(false, map()); }));
}

void AndroidHttpTransport::get_headers(std::string_view url, const Value& params, Callback cb) {
  use<HostCalls>().async_command("HTTP_HEADERS", map({{"url", url}, {"params", table_or_empty(params)}}),
                                 std::move(cb));
}

void AndroidHttpTransport::add_cert(std::string_view name, std::string_view certificate, Callback cb) {
  use<HostCalls>().async_command(
      "HTTP_ADD_CERT", map({{"name", name}}),
      [cb](const Value& reply) { cb(reply["succ"].or_if_nil(false)); }, certificate);
}

void AndroidHttpTransport::update_with_config(const Value& config) {
  use<HostCalls>().invoke("HTTP_UPDATE_CONFIG", table_or_empty(config));
}

}  // namespace vuvodez
