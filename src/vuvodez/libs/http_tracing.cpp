#include "vuvodez/libs/http_tracing.h"

#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/header.h"
#include "vuvodez/log/tracing/tracer.h"
#include "vuvodez/runtime/config.h"

namespace vuvodez {

bool HttpTracing::opentracing_enable() {
  if (!has_apm_vendor_) has_apm_vendor_ = use<Config>().has_vendor_config("APM");
  return *has_apm_vendor_;
}

HttpTracing::Span HttpTracing::start_http_span(std::string_view method, std::string_view url,
                                               const Value& params) {
  const Value opentracing = params["opentracing"];
  if (!opentracing_enable() || !opentracing.is_table()) return nullptr;

  const Value flow = opentracing["span_buz"];
  const Span parent =
      flow.truthy() && opentracing["reference"].truthy() ? get_span_dep(to_text(flow)) : nullptr;
  Span span = tracer().build_span(to_text(flow.or_else(method))).as_child_of_span(parent.get()).start();
  span->set_tag(TAGS::HTTP_URL, mask_secrets(url));
  span->set_tag(TAGS::HTTP_METHOD, method);
  span->set_tag(TAGS::SPAN_KIND, TAGS::SPAN_KIND_CLIENT);
  return span;
}

void HttpTracing::inject_tracing_header(const Span& span, const Value& params) {
  if (!opentracing_enable()) return;
  if (span) {
    const MivoSpanContext& context = span->context();
    const Header headers = Header::of(params);
    headers.set(TAGS::INJECT_HTTP_HEADER, concat(context.get_trace_id(), ':', context.get_span_id(), ':',
                                                 context.get_parent_id(), ":1"));
    headers.set(CONST_TRACE_ID_KEY, context.get_trace_id());
  }
  params.erase("opentracing");
}

void HttpTracing::stop_http_span(const Value& opentracing, const Span& span, const Value& response) {
  if (!span || !opentracing_enable()) return;
  span->set_tag(TAGS::HTTP_STATUS, to_text(response["status"].or_else(-1)));
  span->finish_now();
  if (opentracing["span_buz"].truthy() && opentracing["reference"] != TAGS::FOLLOWS_FROM) {
    set_span_dep(span, to_text(opentracing["span_buz"]));
  }
}

HttpTracing::Span HttpTracing::get_span_dep(std::string_view span_buz) const {
  const auto found = last_spans_.find(span_buz);
  return found == last_spans_.end() ? nullptr : found->second;
}

void HttpTracing::set_span_dep(Span span, std::string_view span_buz) {
  last_spans_[std::string(span_buz)] = std::move(span);
}

std::string HttpTracing::new_trace_id() {
  const int64_t first = tracer().unique_id();
  return concat(first, tracer().unique_id());
}

MivoTracer& HttpTracing::tracer() {
  if (!tracer_) tracer_ = TracerBuilder(sdk(), "vuvodez").build();
  return *tracer_;
}

void HttpTracing::describe(Exports& exports) {
  exports.function("has_dorix_vendor", &HttpTracing::opentracing_enable);
  Exports http = exports.group("HTTP");
  http.function("opentracing_enable", &HttpTracing::opentracing_enable);
  http.constant("CONST_TRACE_ID_KEY", CONST_TRACE_ID_KEY);
}

}  // namespace vuvodez
