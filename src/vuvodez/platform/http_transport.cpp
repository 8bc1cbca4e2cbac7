#include "vuvodez/platform/http_transport.h"

#include <array>
#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/header.h"
#include "vuvodez/platform/android/android_http_transport.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/ios/ios_http_transport.h"
#include "vuvodez/platform/windows/windows_http_transport.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr int kFinished = -1;
constexpr int kTimedOut = 0;
// Listeners kept after their reply for a finish event that a host may never send; the oldest goes first.
constexpr size_t kMaxAwaitingFinish = 64;
constexpr int64_t kFirstSuccess = 200, kFirstNonSuccess = 300;

Callback take_callback(const Value& params, std::string_view name) {
  Callback callback = params[name].callback();
  params.erase(name);
  return callback;
}

// Whether a JSON text may hold more than two tables: it has a "[" or a third "{", if only in a text.
bool holds_more_than_two_tables(std::string_view text) {
  if (text.find('[') != std::string_view::npos) return true;
  size_t at = text.find('{');
  for (int found = 1; at != std::string_view::npos; ++found) {
    if (found == 3) return true;
    at = text.find('{', at + 1);
  }
  return false;
}

}  // namespace

std::unique_ptr<HttpTransport> HttpTransport::create(Sdk& sdk) {
  if (sdk.os() == Os::kAndroid) return std::make_unique<AndroidHttpTransport>(sdk);
  if (sdk.os() == Os::kIos) return std::make_unique<IosHttpTransport>(sdk);
  return std::make_unique<WindowsHttpTransport>(sdk);
}

void HttpTransport::load() {
  use<HostCalls>().observe_replies([this](int64_t reply_id) { on_reply(reply_id); });
  sdk().register_cb("HTTP_EVENT", [this](int64_t reply_id, Args values) { on_event(reply_id, values); });
}

void HttpTransport::process_stop(const Value& task_ids, const Value& params, Callback cb) {
  if (task_ids.at(0).is_nil()) {
    cb(false, map());
    return;
  }
  send_stop(task_ids, table_or_empty(params), std::move(cb));
  // Only the first task is stopped on Windows.
  const size_t stopped = on_windows() ? 1 : task_ids.size();
  for (size_t i = 0; i < stopped; ++i) unregister_progress_cb(task_ids.at(i));
}

void HttpTransport::unregister_progress_cb(const Value& task_id) {
  if (task_id.is_text()) return unregister_task_progress(task_id.view());
  if (!task_id.is_nil()) unregister_task_progress(to_text(task_id));
}

void HttpTransport::unregister_task_progress(std::string_view task_id) {
  const auto task = tasks_.find(task_id);
  if (task == tasks_.end()) return;
  if (on_android()) use<Log>().plain("unregister_progress_cb:", task->second);
  end_listener(task->second);
}

void HttpTransport::get_headers(std::string_view, const Value&, Callback) {}

// Phones pin certificates, not keys by host pattern: no key is pinned.
void HttpTransport::add_cert_pin(std::string_view, std::string_view, std::string_view, Callback cb) {
  use<HostCalls>().answer_later(std::move(cb), {false});
}
void HttpTransport::http_remove_cache() {}
void HttpTransport::http_enable_cache(const Value&) {}

void HttpTransport::require_headers(const Value& params) {
  require(params["headers"].is_table(), "params.headers should not be nil");
}

void HttpTransport::process_download(std::string_view url, const Value& params, Callback cb) {
  run_download(url, params, nullptr, std::move(cb));
}

void HttpTransport::process_download(std::string_view url, const Value& params, DownloadListeners listeners,
                                     Callback cb) {
  run_download(url, params, &listeners, std::move(cb));
}

void HttpTransport::process_download(std::string_view url, std::initializer_list<Field> fields,
                                     DownloadListeners listeners, Callback cb) {
  if (!send_download_fields(Value(url), fields, listeners, cb, /*status_only=*/false)) {
    process_download(url, map(fields), std::move(listeners), std::move(cb));
  }
}

void HttpTransport::process_download_status(const Value& url, std::initializer_list<Field> fields,
                                            DownloadListeners listeners, Callback cb) {
  if (send_download_fields(url, fields, listeners, cb, /*status_only=*/true)) return;
  process_download(url.view(), map(fields), std::move(listeners),
                   [cb = std::move(cb)](const Value& response) { cb(response["status"]); });
}

bool HttpTransport::send_download_fields(const Value&, std::initializer_list<Field>, DownloadListeners&,
                                         Callback&, bool) {
  return false;
}

Value HttpTransport::reply_field(const Value& text, std::string_view name) const {
  Value value;
  if (!text.is_text()) return value;
  event_text_.assign(text.view());
  event_reader_.decode_fields_in_place(event_text_, std::span(&name, 1), std::span(&value, 1));
  return value;
}

// The response is made only where one of its header values may be a table, which making it logs: the record
// and its headers are two tables.
Value HttpTransport::reply_status(const Value& reply, const Value& chunk) const {
  if (reply.is_text()) {
    const std::string_view text = reply.view();
    if (holds_more_than_two_tables(text)) {
      event_text_.assign(text);
      return own_response(event_reader_.decode_in_place(event_text_), chunk)["status"];
    }
  }
  return reply_field(reply, "status");
}

void HttpTransport::run_download(std::string_view url, const Value& params, DownloadListeners* listeners,
                                 Callback cb) {
  download_ = {.progress_headers_unread = true, .listeners = listeners};
  struct Reset {
    Download& download;
    ~Reset() { download = {}; }
  } reset{download_};
  process_get(url, params, std::move(cb));
}

HttpTransport::Listener HttpTransport::take_listener(std::string_view url, const Value& params) {
  const Download download = std::exchange(download_, {});
  require_headers(params);
  Listener listener{
      .url = url, .file = params["file"], .reads_progress_headers = !download.progress_headers_unread};
  if (download.listeners) {
    listener.progress = std::move(download.listeners->progress);
    listener.header_cb = std::move(download.listeners->header_cb);
  } else {
    listener.progress = take_callback(params, "progress");
    listener.finish_cb = take_callback(params, "finish_cb");
    listener.header_cb = take_callback(params, "header_cb");
  }
  return listener.file.truthy() && listener.progress ? listener : Listener();
}

Deadline HttpTransport::deadline_of(const Value& params, const Callback& cb) {
  // A time-out that is not a duration leaves the request to the host's own.
  const std::optional<Seconds> timeout = maybe_duration(params["timeout"]);
  if (!timeout) return {};
  return {*timeout, [cb] { cb(map({{"status", kTimedOut}})); }};
}

Value HttpTransport::to_response(const Value& reply, const Value& body) const {
  Value response = table_or_empty(reply);
  response.set("headers", Header::New(sdk(), reply["headers"]).to_value());
  response.set("body", body);
  return response;
}

Value HttpTransport::own_response(const Value& reply, const Value& body) const {
  Value response = table_or_empty(reply);
  response.set("headers", Header::folded(sdk(), reply["headers"]));
  response.set("body", body);
  return response;
}

void HttpTransport::listen(int64_t reply_id, const Value& task_id, Listener listener) {
  if (!task_id.is_nil()) {
    listener.task = task_id.is_text() ? task_id : Value(to_text(task_id));
    spare_task_.assign(tasks_, listener.task, reply_id);
  }
  if (listener.task.is_nil() && !listener.progress) return;
  spare_listener_.assign(listeners_, reply_id, std::move(listener));
}

Callback HttpTransport::ending_listener_on_failure(std::shared_ptr<const int64_t> reply_id, Callback cb) {
  return [this, reply_id = std::move(reply_id), cb = std::move(cb)](const Value& response) {
    cb(response);
    const std::optional<int64_t> status = response["status"].integer();
    if (status && *status != kTimedOut && (*status < kFirstSuccess || *status >= kFirstNonSuccess)) {
      end_listener(*reply_id);
    }
  };
}

void HttpTransport::end_listener(int64_t reply_id) {
  std::erase(awaiting_finish_, reply_id);
  const auto ended = listeners_.find(reply_id);
  if (ended == listeners_.end()) return;
  if (!ended->second.task.is_nil()) {
    if (const auto task = tasks_.find(ended->second.task); task != tasks_.end() && task->second == reply_id)
      spare_task_.erase(tasks_, task);
  }
  spare_listener_.erase(listeners_, ended);
}

void HttpTransport::on_reply(int64_t reply_id) {
  const auto found = listeners_.find(reply_id);
  if (found == listeners_.end()) return;
  if (on_android() || !found->second.progress) return end_listener(reply_id);
  awaiting_finish_.push_back(reply_id);
  if (awaiting_finish_.size() > kMaxAwaitingFinish) end_listener(awaiting_finish_.front());
}

HttpTransport::Event HttpTransport::read_event(Args values, bool with_headers) const {
  static constexpr std::array<std::string_view, 5> kFields{"type", "ext", "received", "total", "headers"};
  std::array<Value, kFields.size()> fields;
  event_text_.assign(values[0].view());
  event_reader_.decode_fields_in_place(event_text_, std::span(kFields).first(with_headers ? 5 : 4), fields);
  return {std::move(fields[0]), std::move(fields[1]), std::move(fields[2]), std::move(fields[3]),
          std::move(fields[4])};
}

void HttpTransport::on_event(int64_t reply_id, Args values) {
  const auto found = listeners_.find(reply_id);
  if (found == listeners_.end() || !found->second.progress) return;
  const Listener& listener = found->second;
  // Only Android's progress listeners are given the headers.
  const Event event = read_event(values, on_android() && listener.reads_progress_headers);

  // A callback may end the listener: each takes what it needs of it first.
  if (event.type == "header") {
    const Value headers = json::decode_if_text(event.ext)["headers"];
    if (const Callback header_cb = listener.header_cb; headers.truthy()) header_cb(headers);
  } else if (event.received == kFinished) {
    const Callback finish_cb = listener.finish_cb;
    end_listener(reply_id);
    finish_cb();
  } else if (!event.received.is_number()) {
    return;
  } else {
    const Callback progress = listener.progress;
    const Value url = listener.url, file = listener.file;
    if (on_android() && listener.reads_progress_headers) {
      progress(url, file, event.received, event.total, event.headers);
    } else {
      progress(url, file, event.received, event.total);
    }
  }
}

void HttpTransport::describe(Exports& exports) {
  exports.function("process_get", &HttpTransport::process_get);
  exports.function("process_post", &HttpTransport::process_post);
  exports.function("process_stop", &HttpTransport::process_stop);
  exports.function("unregister_progress_cb", &HttpTransport::unregister_progress_cb);
  if (!on_windows()) exports.function("get_headers", &HttpTransport::get_headers);
  exports.function("add_cert", &HttpTransport::add_cert);
  exports.function("add_cert_pin", &HttpTransport::add_cert_pin);
  exports.function("update_with_config", &HttpTransport::update_with_config);
  exports.function("http_remove_cache", &HttpTransport::http_remove_cache);
  exports.function("http_enable_cache", &HttpTransport::http_enable_cache);
}

}  // namespace vuvodez
