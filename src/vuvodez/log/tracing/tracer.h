// Distributed tracing in the Jaeger manner. Every finished span is reported.
//
//   std::unique_ptr<MivoTracer> tracer = TracerBuilder(sdk, "vuvodez").build();
//   SpanPtr span = tracer->build_span("login").as_child_of_span(parent.get()).start();
//   span->set_tag(TAGS::HTTP_STATUS, 200);
//   span->finish_now();
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/value.h"
#include "vuvodez/log/tracing/reporter.h"
#include "vuvodez/log/tracing/scope.h"
#include "vuvodez/log/tracing/span.h"
#include "vuvodez/log/tracing/tags.h"
#include "vuvodez/log/tracing/text_map_codec.h"

namespace vuvodez {

inline constexpr std::string_view kTracingLogTag = "tracing#tracer";

class SpanBuilder {
 public:
  SpanBuilder(MivoTracer& tracer, std::string operation_name);

  // Null, or a type other than TAGS::CHILD_OF and TAGS::FOLLOWS_FROM, changes nothing.
  SpanBuilder& add_reference(std::string_view type, const MivoSpanContext* context);
  SpanBuilder& as_child_of(const MivoSpanContext* context);
  SpanBuilder& as_child_of_span(const MivoSpan* span);
  SpanBuilder& with_tag(std::string_view key, Value value);
  SpanBuilder& with_start_time_ms(int64_t ms);
  // The active span is never a parent in any case.
  SpanBuilder& ignore_active_span() { return *this; }
  bool is_rpc_server() const;

  // Joins the trace of the first child-of reference, else of the first reference. When that first reference
  // has no trace, or there is none, a new trace begins. The baggage of all references is inherited.
  SpanPtr start();

 private:
  MivoSpanContext new_context() const;

  MivoTracer& tracer_;
  std::string operation_name_;
  std::optional<int64_t> start_time_ms_;
  std::vector<MivoReference> references_;
  Value tags_ = map();
};

class TracerBuilder {
 public:
  // The sampler is kept and never consulted. Without a reporter, spans go to the performance monitor.
  explicit TracerBuilder(Sdk& sdk, std::string service_name = {},
                         std::shared_ptr<SpanReporter> reporter = nullptr, Value sampler = {});

  TracerBuilder& with_reporter(std::shared_ptr<SpanReporter> reporter);
  TracerBuilder& with_sampler(Value sampler);
  TracerBuilder& with_scope_manager(std::shared_ptr<MivoScopeManager> scope_manager);
  TracerBuilder& with_tag(std::string_view key, Value value);
  TracerBuilder& with_tags(const Value& tags);

  std::unique_ptr<MivoTracer> build();

 private:
  friend MivoTracer;

  Sdk& sdk_;
  std::string service_name_;
  std::shared_ptr<SpanReporter> reporter_;
  Value sampler_;
  std::shared_ptr<MivoScopeManager> scope_manager_;
  Value tags_ = map();
};

class MivoTracer {
 public:
  explicit MivoTracer(const TracerBuilder& builder);
  MivoTracer(const MivoTracer&) = delete;
  MivoTracer& operator=(const MivoTracer&) = delete;

  SpanBuilder build_span(std::string_view operation_name);
  // A random positive 64-bit integer.
  int64_t unique_id();
  void report_span(const MivoSpan& span);
  void set_baggage_item(MivoSpan& span, std::string_view key, std::string_view value);
  // Closes the reporter.
  void close();

  void http_headers_inject(const MivoSpanContext& context, const Value& carrier) const;
  MivoSpanContext http_headers_extract(const Value& carrier) const;
  std::string context_as_string(const MivoSpanContext* context) const;

  std::shared_ptr<MivoScope> activate_span(SpanPtr span);
  SpanPtr active_span() const;
  MivoScopeManager& scope_manager() const { return *scope_manager_; }

  Sdk& sdk() const { return sdk_; }
  std::string_view get_version() const { return "1.3.2.0"; }
  const std::string& get_service_name() const { return service_name_; }
  // The builder's tags and the version.
  const Value& get_tags() const { return tags_; }
  int get_ipv4() const { return 0; }
  std::string_view get_hostname() const { return {}; }
  SpanReporter* get_reporter() const { return reporter_.get(); }

 private:
  Sdk& sdk_;
  std::string service_name_;
  std::shared_ptr<SpanReporter> reporter_;
  Value sampler_;
  std::shared_ptr<MivoScopeManager> scope_manager_;
  MivoTextMapCodec http_codec_;
  Value tags_;
};

}  // namespace vuvodez
