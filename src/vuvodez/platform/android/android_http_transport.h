// HTTP on Android, where the whole request record goes to the host and every transfer has a task id.
#pragma once

#include <string>

#include "vuvodez/platform/http_transport.h"

namespace vuvodez {

class AndroidHttpTransport final : public HttpTransport {
 public:
  using HttpTransport::HttpTransport;

  void process_get(std::string_view url, const Value& params, Callback cb) override;
  void process_post(std::string_view url, const Value& params, const Value& content_type, const Value& body,
                    Callback cb) override;
  void add_cert(std::string_view name, std::string_view certificate, Callback cb) override;
  void update_with_config(const Value& config) override;
  void get_headers(std::string_view url, const Value& params, Callback cb) override;
  void load() override;

 private:
  void send_stop(const Value& task_ids, const Value& params, Callback cb) override;
  void send(std::string_view code, std::string_view url, const Value& params, const Value& body,
            Listener listener, Callback cb);
  bool send_download_fields(const Value& url, std::initializer_list<Field> fields,
                            DownloadListeners& listeners, Callback& cb, bool status_only) override;
  // The reply callback of a request: cb(response record).
  Callback responding(Callback cb);
  // Makes the transfer of `reply_id` the latest of its task.
  void listen_to(int64_t reply_id, const Value& task_id, Listener listener);

  int64_t next_tag_ = 0;
  std::string record_text_;  // The buffer in which send_download_fields writes its record.
};

}  // namespace vuvodez
