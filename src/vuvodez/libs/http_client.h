// The road by which every component reaches a server: tracing, logs, resume, retry over backup hosts and HTTP
// DNS, above the security adapter and the platform's transport.
//
//   use<HttpClient>().post(url, map({{"acceptable", CT_JSON}}), CT_JSON, body, [](const Value& response) {});
//
// `params` (nil counts as empty) is changed in place, so every request needs a map of its own. Fields that
// are not listed here go on to the host.
//   headers                           in any letter case; a token header has the request signed
//   acceptable, raw_body              the content type that is taken; whether JSON stays undecoded
//   enable_sign_headers_for_request   POST: add the anti-replay signature
//   enable_sign_headers_for_response  POST: demand a signed reply
//   file, enable_download_range       GET: download into this file; resume it
//   progress, finish_cb, header_cb    the listeners of a download
//   timeout, taskId                   seconds until status 0; the name for `stop`
//   trace, opentracing                trace it in the quality log; {span_buz, reference} for a span
//   _log_config, httpdns              {disable, log_level} of the send log; HTTP DNS on or off
//
// `opts`: enable_opentracing, disable_http_log, disable_http_stat, enable_download_range, enable_http_dns.
//
// The callback gets one response {status, headers (lower-case names), body, http_ext_params}. The status is
// 0 after the time-out and may be absent after a network error. The body is a text, decoded JSON, or the
// {code, message} of security_adapter.h; judge a download by its status alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/libs/form_data.h"

namespace vuvodez {

class HttpClient final : public Module {
 public:
  using Module::Module;

  // An Error without a callback.
  void get(std::string_view url, const Value& params, Callback cb, const Value& opts = {});
  // The body is a text, nil, or a table under CT_JSON or CT_URLENCODED. Any other is an Error, and so is a
  // "Content-Type" header that contradicts `content_type`.
  void post(std::string_view url, const Value& params, std::string_view content_type, const Value& body,
            Callback cb, const Value& opts = {});

  // Straight to the security adapter: no span, log, resume, retry or HTTP DNS.
  void simple_get(std::string_view url, const Value& params, Callback cb);
  void simple_post(std::string_view url, const Value& params, std::string_view content_type,
                   const Value& body, Callback cb);

  // Cancels requests by their `taskId`: cb(success, details).
  void stop(const Value& task_ids, const Value& params, Callback cb);

  // {OS name: [{status, host_map: [{original, new}]}]}: a request that fails with that status is made again
  // with the prefix `original` of its URL replaced, and never twice to one URL. Nil clears it.
  void set_http_retry_list(const Value& retry_list);

  void describe(Exports& exports) override;

 private:
  struct Request;
  struct Switches;
  struct SendRecord;

  void send(const Request& request, const Value& opts);
  Switches switches_for(const Value& params, const Value& opts) const;
  std::optional<SendRecord> http_send(std::string_view method, std::string_view url, const Value& params,
                                      std::string_view content_type, const Callback& cb);
  void resume_download(const Value& params);
  Callback with_retry(const Request& request);
  std::optional<std::string> backup_url(const Request& request, const Value& status) const;
  void dispatch(const Request& request, bool uses_http_dns, const Callback& on_response);

  Value retry_list_;
};

}  // namespace vuvodez
