// HTTP on iOS, where replies and events are raw values and each kind of download has its own host function.
#pragma once

#include "vuvodez/platform/http_transport.h"

namespace vuvodez {

class IosHttpTransport final : public HttpTransport {
 public:
  using HttpTransport::HttpTransport;

  void process_get(std::string_view url, const Value& params, Callback cb) override;
  void process_post(std::string_view url, const Value& params, const Value& content_type, const Value& body,
                    Callback cb) override;
  void add_cert(std::string_view name, std::string_view certificate, Callback cb) override;
  void update_with_config(const Value& config) override;
  void get_headers(std::string_view url, const Value& params, Callback cb) override;
  void http_remove_cache() override;
  void http_enable_cache(const Value& is_open) override;

 private:
  void send_stop(const Value& task_ids, const Value& params, Callback cb) override;
  Event read_event(Args values, bool) const override;
  std::string_view get_function_for(const Value& params) const;
  Callback responding_to(Callback cb);
};

}  // namespace vuvodez
