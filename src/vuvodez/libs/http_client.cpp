#include "vuvodez/libs/http_client.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/libs/header.h"
#include "vuvodez/libs/http_dns.h"
#include "vuvodez/libs/http_tracing.h"
#include "vuvodez/libs/security_adapter.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/http_transport.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#vuvodez";
constexpr std::string_view kResumeTag = "process_get";
constexpr std::string_view kGet = "GET", kPost = "POST";
// The status of a request that never went out.
constexpr int kNotSent = -1;

// A rule whose new prefix begins with its old one would make new URLs for ever.
constexpr size_t kMostAttempts = 10;

bool is_https(std::string_view url) {
  constexpr std::string_view kHttps = "https://";
  return url.size() >= kHttps.size() && equals_ignoring_case(url.substr(0, kHttps.size()), kHttps);
}

// A backup host never takes TLS away from a request, which carries the caller's tokens and signatures.
bool drops_tls(std::string_view from, std::string_view to) { return is_https(from) && !is_https(to); }

// A rule's original matches a whole host: the URL goes on past it only with a path, port, query or fragment,
// so that a rule for one host never sends a request with its tokens to a longer host of the same start.
bool starts_with_origin(std::string_view url, std::string_view original) {
  if (!url.starts_with(original)) return false;
  if (original.ends_with('/') || url.size() == original.size()) return true;
  return std::string_view("/:?#").find(url[original.size()]) != std::string_view::npos;
}

Value take_span_trace_id(const Value& params) {
  const Header headers = Header::over(params["headers"]);
  Value id = headers.get(CONST_TRACE_ID_KEY);
  headers.set(CONST_TRACE_ID_KEY, {});
  return id;
}

// The caller's part of what an attempt overwrites or takes out of the parameters.
class CallerFields {
 public:
  explicit CallerFields(const Value& params)
      : listeners_(map({{"progress", params["progress"]},
                        {"finish_cb", params["finish_cb"]},
                        {"header_cb", params["header_cb"]}})),
        host_(Header::over(params["headers"]).get("Host")),
        range_(Header::over(params["headers"]).get("Range")) {}

  void restore(const Value& params) const {
    params.update(listeners_);
    Header::of(params).set("Host", host_);
    Header::of(params).set("Range", range_);
  }

 private:
  Value listeners_, host_, range_;
};

}  // namespace

struct HttpClient::Request {
  std::string_view method;
  std::string url;
  Value params;
  std::string content_type;
  Value body;
  Callback cb;
  std::vector<std::string> failed_urls;
};

struct HttpClient::Switches {
  bool enable_opentracing;
  bool disable_http_log;
  bool disable_http_stat;
  bool enable_download_range;
  bool enable_http_dns;
};

struct HttpClient::SendRecord {
  Value trace_id;
  Value level;
};

void HttpClient::get(std::string_view url, const Value& params, Callback cb, const Value& opts) {
  send({.method = kGet, .url = std::string(url), .params = table_or_empty(params), .cb = std::move(cb)},
       opts);
}

void HttpClient::post(std::string_view url, const Value& params, std::string_view content_type,
                      const Value& body, Callback cb, const Value& opts) {
  // Game data may reach a request long after the game's call: the request fails, nothing throws.
  if (content_type == CT_JSON && body.is_table() && !json::encode(body)) {
    use<Log>().warn(kTag, "the body cannot be written as JSON: ", mask_secrets(url));
    use<HostCalls>().answer_later(cb, {map({{"status", kNotSent}, {"headers", map()}, {"body", ""}})});
    return;
  }
  // Encoded once: a retry sends the same text, whatever the caller has done to its table since.
  const Value text = SecurityAdapter::body_to_send(params, content_type, body);
  send({kPost, std::string(url), table_or_empty(params), std::string(content_type), text, std::move(cb)},
       opts);
}

void HttpClient::simple_get(std::string_view url, const Value& params, Callback cb) {
  use<SecurityAdapter>().http_get_adapter_security(url, params, std::move(cb));
}

void HttpClient::simple_post(std::string_view url, const Value& params, std::string_view content_type,
                             const Value& body, Callback cb) {
  use<SecurityAdapter>().http_post_adapter_security(url, params, content_type, body, std::move(cb));
}

void HttpClient::stop(const Value& task_ids, const Value& params, Callback cb) {
  use<HttpTransport>().process_stop(task_ids, table_or_empty(params), std::move(cb));
}

void HttpClient::set_http_retry_list(const Value& retry_list) {
  use<Log>().debug(kTag, "set_http_retry_list >> ");
  use<Log>().debug(kTag, retry_list);
  retry_list_ = retry_list;
}

void HttpClient::send(const Request& request, const Value& opts) {
  require(static_cast<bool>(request.cb), "an HTTP request needs a callback");
  const Value& params = request.params;
  const bool is_post = request.method == kPost;
  const Switches switches = switches_for(params, opts);
  Callback next = with_retry(request);

  HttpTracing& tracing = use<HttpTracing>();
  const Value opentracing = params["opentracing"];
  const HttpTracing::Span span =
      switches.enable_opentracing ? tracing.start_http_span(request.method, request.url, params) : nullptr;
  if (span) tracing.inject_tracing_header(span, params);

  if (!switches.disable_http_log)
    http_send(request.method, request.url, params, request.content_type, request.cb);
  take_span_trace_id(params);
  if (switches.enable_download_range && !is_post) resume_download(params);
  if (!switches.disable_http_stat) {
    next = use<QualityLog>().make_log_http_callback(
        request.url, is_post, params, next, use<ServerTime>().system_clock(), tracing.opentracing_enable());
  }

  dispatch(request, switches.enable_http_dns,
           [this, is_post, url = request.url, opentracing, span, next](const Value& response) {
             use<Log>().plain(is_post ? "http#post#resp: url = " : "[mivosdk]http#get#resp: url = ",
                              mask_secrets(url), ", status = ", response["status"].or_else(-1));
             use<HttpTracing>().stop_http_span(opentracing, span, response);
             next(response);
           });
}

HttpClient::Switches HttpClient::switches_for(const Value& params, const Value& opts) const {
  const Value http_dns = params["httpdns"].or_if_nil(use<Config>().get_config("http_dns"));
  return {
      .enable_opentracing = opts["enable_opentracing"].or_if_nil(params["opentracing"]).truthy(),
      .disable_http_log = params["_log_config"]["disable"].or_if_nil(opts["disable_http_log"]).truthy(),
      .disable_http_stat = opts["disable_http_stat"].truthy(),
      .enable_download_range =
          params["enable_download_range"].or_if_nil(opts["enable_download_range"]).truthy(),
      .enable_http_dns = http_dns.or_if_nil(opts["enable_http_dns"]).truthy(),
  };
}

std::optional<HttpClient::SendRecord> HttpClient::http_send(std::string_view method, std::string_view url,
                                                            const Value& params,
                                                            std::string_view content_type,
                                                            const Callback& cb) {
  use<Log>().plain("http#", method, ": url = ", mask_secrets(url));
  const Value log_config = params["_log_config"];
  params.erase("_log_config");
  if (log_config["disable"].truthy()) return std::nullopt;

  SendRecord record{take_span_trace_id(params), log_config["log_level"].or_else(LOG_LEVEL::LOW)};
  if (record.trace_id.is_nil()) record.trace_id = use<HttpTracing>().new_trace_id();
  use<ApiLog>().http_send({}, kTag, record.level,
                          map({{"url", url},
                               {"trace_id", record.trace_id},
                               {"http_type", method},
                               {"content_type", content_type},
                               {"cb", cb ? ApiLog::kCallbackText : "_nil_cb"}}));
  return record;
}

void HttpClient::resume_download(const Value& params) {
  namespace names = NATIVE_SUPPORT_FUNCTION_NAMES;
  const std::string_view feature = on_windows() ? names::HTTP_DOWNLOAD_RANGE_V1 : names::HTTP_DOWNLOAD_RANGE;
  if (!params["file"].is_text() || !use<HostCalls>().is_support_function(feature)) return;
  // The host and a retry see no options. Unasked, a host would write the tail over the whole file.
  params.set("enable_download_range", true);

  const FileStatus file = use<File>().is_file_exists(params["file"].text());
  use<Log>().plain("is_file_exists is_exist:", file.exists, ", size:", file.size);
  if (!file.exists || file.size <= 0) return use<Log>().debug(kResumeTag, " start download new file");
  Header::of(params).set("Range", concat("bytes=", file.size, '-'));
  use<Log>().debug(kResumeTag, " range download continue, start with size:", file.size);
}

Callback HttpClient::with_retry(const Request& request) {
  return [this, request, caller_fields = CallerFields(request.params)](const Value& response) {
    const std::optional<std::string> url = backup_url(request, to_number(response["status"]));
    if (!url) {
      request.cb(response);
      return;
    }
    use<Log>().debug(kTag, "old url is ", request.url, ", status is ", response["status"], ", new url is ",
                     *url);
    Request retry = request;
    retry.failed_urls.push_back(std::exchange(retry.url, *url));
    caller_fields.restore(retry.params);
    send(retry, {});
  };
}

std::optional<std::string> HttpClient::backup_url(const Request& request, const Value& status) const {
  const std::vector<std::string>& failed = request.failed_urls;
  const double code = status.number_or(200);
  if ((code >= 200 && code <= 299) || failed.size() + 1 >= kMostAttempts) return std::nullopt;

  for (const Value& rule : retry_list_[name_of(os())].items()) {
    if (rule["status"] != status) continue;
    for (const Value& entry : rule["host_map"].items()) {
      const Value from = entry["original"], to = entry["new"];
      if (!from.is_text() || !to.is_text() || !starts_with_origin(request.url, from.text())) continue;
      std::string url = to.text() + request.url.substr(from.text().size());
      if (drops_tls(request.url, url)) continue;
      if (url != request.url && std::find(failed.begin(), failed.end(), url) == failed.end()) return url;
    }
  }
  return std::nullopt;
}

void HttpClient::dispatch(const Request& request, bool uses_http_dns, const Callback& on_response) {
  if (request.method == kGet) {
    if (uses_http_dns) return use<HttpDns>().get(request.url, request.params, on_response);
    return simple_get(request.url, request.params, on_response);
  }
  if (uses_http_dns)
    return use<HttpDns>().post(request.url, request.params, request.content_type, request.body, on_response);
  simple_post(request.url, request.params, request.content_type, request.body, on_response);
}

void HttpClient::describe(Exports& exports) {
  using Text = std::optional<std::string_view>;
  exports.function("get", &HttpClient::get);
  exports.function("post", &HttpClient::post);
  exports.function("simple_get", &HttpClient::simple_get);
  exports.function("simple_post", &HttpClient::simple_post);
  exports.function("stop", &HttpClient::stop);
  exports.function("set_http_retry_list", &HttpClient::set_http_retry_list);
  exports.function("http_send",
                   [this](std::string_view method, Text url, const Value& params, Text content_type,
                          const Value& /*body*/, const Callback& cb) -> Values {
                     const auto record = http_send(method, url.value_or(""), table_or_empty(params),
                                                   content_type.value_or(""), cb);
                     return record ? Values{true, record->trace_id, record->level} : Values{false};
                   });
  exports.function("http_receive", [] {});

  url::describe(exports);
  exports.function("Header.New", [this](const Value& headers) { return Header::New(sdk(), headers); });
  exports.function("check_and_update_headers",
                   [this](const Value& headers) { return check_and_update_headers(sdk(), headers); });
  describe_content_types(exports);
  exports.function("smart_content", [](const Value& body, Text content_type) {
    return smart_content(body, content_type.value_or(""));
  });
  exports.function("FormData.gen_boundary", [this] { return FormData::gen_boundary(sdk()); });
}

}  // namespace vuvodez
