// The platform half of HTTP: it hands one request to the host and turns the answer into a response record.
// Components call HttpClient, which adds default headers, signatures and retries; only the download engine
// comes here directly.
//
// Request record (`params`): `headers` (required; an Error without it), `taskId`, `file` (the full path to
// download into), `timeout` (seconds), and whatever else the host reads. With `file` and `progress` a
// download reports to `header_cb`(headers), `progress`(url, file, received, total) and `finish_cb`(). The
// record is changed in place: the three listeners are taken out, and Android writes a missing `taskId` into
// it.
//
// Response record: {status, headers (a map with lower-case names), body}, and `http_ext_params` on iOS. It is
// {status 0} when `timeout` has passed, and has no status when the host gave none.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "vuvodez/core/json.h"
#include "vuvodez/core/module.h"
#include "vuvodez/core/spare_node.h"
#include "vuvodez/core/text_keys.h"

namespace vuvodez {

struct Deadline;

class HttpTransport : public Module {
 public:
  using Module::Module;
  static std::unique_ptr<HttpTransport> create(Sdk& sdk);

  // Both call cb(response record) once. A time-out does not stop the host's transfer.
  virtual void process_get(std::string_view url, const Value& params, Callback cb) = 0;
  // The same for a download whose `progress` reads only (url, file, received, total), as the file task's
  // does: Android's progress events, which carry the response headers too, are then read without them.
  void process_download(std::string_view url, const Value& params, Callback cb);
  // The listeners of a download, handed over beside its request record rather than in it.
  struct DownloadListeners {
    Callback progress, header_cb;
  };
  // The same with its listeners beside the record, which then need not be taken out of it.
  void process_download(std::string_view url, const Value& params, DownloadListeners listeners, Callback cb);
  // The same for the record map(fields), whose fields name no key twice: Android writes its text from the
  // fields without making it.
  void process_download(std::string_view url, std::initializer_list<Field> fields,
                        DownloadListeners listeners, Callback cb);
  // The same for a caller that reads only the response's status: cb(status), nil where the response has
  // none. Android then reads only the status of the host's reply. `url` is a text, which the listener
  // shares.
  void process_download_status(const Value& url, std::initializer_list<Field> fields,
                               DownloadListeners listeners, Callback cb);
  // `body` is a text or nil. It is a Value so that a large one is shared with the host and not copied.
  virtual void process_post(std::string_view url, const Value& params, const Value& content_type,
                            const Value& body, Callback cb) = 0;

  // Stops the transfers with these task ids (on Windows only the first): cb(success, record). An empty list
  // fails at once.
  void process_stop(const Value& task_ids, const Value& params, Callback cb);

  // No further event of the task's latest download reaches its listeners.
  void unregister_progress_cb(const Value& task_id);
  // The same for a task id that is text already.
  void unregister_task_progress(std::string_view task_id);

  // Asks for a URL's response headers: cb(the host's answer). A PC has none, and no caller there.
  virtual void get_headers(std::string_view url, const Value& params, Callback cb);

  // Has the host trust a certificate: cb(success).
  virtual void add_cert(std::string_view name, std::string_view certificate, Callback cb = {}) = 0;
  // Pins a public key for the matching hosts: cb(success). Windows only; elsewhere cb(false) at the next
  // tick.
  virtual void add_cert_pin(std::string_view host_pattern, std::string_view name, std::string_view key,
                            Callback cb = {});

  // Any of {limit_speed (KB/s, -1 for none), limit_interval (s), read_buffer_size_bytes,
  // progress_notify_interval (ms)}.
  virtual void update_with_config(const Value& config) = 0;

  // The response cache, which only iOS has. `is_open` is 1 or 0.
  virtual void http_remove_cache();
  virtual void http_enable_cache(const Value& is_open);

  void load() override;
  void describe(Exports& exports) override;

 protected:
  struct Listener {
    Value url, file;
    Callback progress, finish_cb, header_cb;
    Value task;  // The task id as text, or nil.
    bool reads_progress_headers = true;
  };
  struct Event {
    Value type, ext, received, total;
    Value headers;
  };

  // Checks the request record and takes its listeners out; they count only for a download with `progress`.
  Listener take_listener(std::string_view url, const Value& params);
  static void require_headers(const Value& params);
  static Deadline deadline_of(const Value& params, const Callback& cb);
  // The response record made of a host's reply record and body.
  Value to_response(const Value& reply, const Value& body) const;
  // The same for a reply that the host sent as text, whose record nothing else holds.
  Value own_response(const Value& reply, const Value& body) const;

  // Reports the transfer's events to the listener, and makes it the latest of its task.
  void listen(int64_t reply_id, const Value& task_id, Listener listener);
  // The field `name` of a reply record's JSON text, nil when the text is no record or has no such field.
  Value reply_field(const Value& text, std::string_view name) const;
  // The status that own_response(reply decoded, chunk) holds, for a reply given as its JSON text, with the
  // same log lines.
  Value reply_status(const Value& reply, const Value& chunk) const;
  // The reply callback of a download whose reply id will be in `reply_id`: a failed transfer sends no
  // finish event, so a reply with a failing status ends its listener after cb has run.
  Callback ending_listener_on_failure(std::shared_ptr<const int64_t> reply_id, Callback cb);

 private:
  virtual void send_stop(const Value& task_ids, const Value& params, Callback cb) = 0;
  // Sends the download of the record map(fields) without making it, and takes the listeners and cb; false,
  // having taken nothing, where the record is to be made and sent as any is. With `status_only`, cb is
  // given the response's status alone.
  virtual bool send_download_fields(const Value& url, std::initializer_list<Field> fields,
                                    DownloadListeners& listeners, Callback& cb, bool status_only);
  // The event's headers are read only `with_headers`.
  virtual Event read_event(Args values, bool with_headers) const;
  void end_listener(int64_t reply_id);
  void on_reply(int64_t reply_id);
  void on_event(int64_t reply_id, Args values);

  // The host's events are like records, one after another: they are read with one kept reader and buffer.
  mutable json::Reader event_reader_;
  mutable std::string event_text_;
  void run_download(std::string_view url, const Value& params, DownloadListeners* listeners, Callback cb);

  // Set while process_download runs, until take_listener reads it.
  struct Download {
    bool progress_headers_unread = false;
    DownloadListeners* listeners = nullptr;  // Those given beside the record.
  } download_;
  // Hashed, as the replies of a long list of transfers come long after each was last touched.
  std::unordered_map<int64_t, Listener> listeners_;
  // Replied downloads whose listeners wait for a finish event, oldest first; a host may never send one.
  std::deque<int64_t> awaiting_finish_;
  // The latest transfer of each task, until it ends.
  TextKeyMap<int64_t> tasks_;  // By their task ids' texts, which they share.
  // The entries of the last ended listener and task, for the next transfer.
  SpareNode<decltype(listeners_)> spare_listener_;
  SpareNode<decltype(tasks_)> spare_task_;
};

}  // namespace vuvodez
