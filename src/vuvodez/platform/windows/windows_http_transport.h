// HTTP on Windows, where headers and parameters reach the host as records, and a POST has no parameters.
#pragma once

#include "vuvodez/platform/http_transport.h"

namespace vuvodez {

class WindowsHttpTransport final : public HttpTransport {
 public:
  using HttpTransport::HttpTransport;

  void process_get(std::string_view url, const Value& params, Callback cb) override;
  void process_post(std::string_view url, const Value& params, const Value& content_type, const Value& body,
                    Callback cb) override;
  void add_cert(std::string_view name, std::string_view certificate, Callback cb) override;
  void update_with_config(const Value& config) override;
  void add_cert_pin(std::string_view host_pattern, std::string_view name, std::string_view key,
                    Callback cb) override;

 private:
  void send_stop(const Value& task_ids, const Value& params, Callback cb) override;
  int64_t send(std::string_view function, const Value& params, Callback cb, Args args);
  void add_trust(std::string_view function, const Value& description, std::string_view bytes, Callback cb);
};

}  // namespace vuvodez
