// Client spans for the requests of a business flow. A request asks for one with the parameter
// `opentracing` {span_buz, reference}; the requests of one `span_buz` are linked into one trace.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class MivoSpan;
class MivoTracer;

// The header in which a span's trace id travels to the send log. It never reaches a server.
inline constexpr std::string_view CONST_TRACE_ID_KEY = "_http_trace_id";

class HttpTracing final : public Module {
 public:
  using Span = std::shared_ptr<MivoSpan>;

  using Module::Module;

  // Whether the package declares the vendor "APM", as of the first call. The facade's `has_dorix_vendor`.
  bool opentracing_enable();

  // Null without the vendor, or when the parameters ask for no span.
  Span start_http_span(std::string_view method, std::string_view url, const Value& params);
  // Writes the span's context into the headers, and takes `opentracing` out of the parameters.
  void inject_tracing_header(const Span& span, const Value& params);
  // Finishes the span. Unless it merely "follows_from", it is the parent of the flow's next request.
  void stop_http_span(const Value& opentracing, const Span& span, const Value& response);

  Span get_span_dep(std::string_view span_buz) const;
  void set_span_dep(Span span, std::string_view span_buz);

  // An id of the tracer's form, for a request without a span.
  std::string new_trace_id();

  void describe(Exports& exports) override;

 private:
  MivoTracer& tracer();

  std::optional<bool> has_apm_vendor_;
  std::shared_ptr<MivoTracer> tracer_;
  std::map<std::string, Span, std::less<>> last_spans_;
};

}  // namespace vuvodez
