#include "vuvodez/log/tracing/tracer.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"

namespace vuvodez {
namespace {

constexpr std::string_view kNoParent = "0";

const MivoReference& preferred_of(const std::vector<MivoReference>& references) {
  const auto child_of =
      std::find_if(references.begin(), references.end(),
                   [](const MivoReference& reference) { return reference.get_type() == TAGS::CHILD_OF; });
  return child_of != references.end() ? *child_of : references.front();
}

Baggage merged_baggage(const std::vector<MivoReference>& references) {
  Baggage baggage;
  for (const MivoReference& reference : references) {
    for (const auto& [key, value] : reference.get_span_context().get_baggage()) baggage[key] = value;
  }
  return baggage;
}

}  // namespace

// --- SpanBuilder ---

SpanBuilder::SpanBuilder(MivoTracer& tracer, std::string operation_name)
    : tracer_(tracer), operation_name_(std::move(operation_name)) {}

SpanBuilder& SpanBuilder::add_reference(std::string_view type, const MivoSpanContext* context) {
  if (context != nullptr && (type == TAGS::CHILD_OF || type == TAGS::FOLLOWS_FROM)) {
    references_.emplace_back(*context, type);
  }
  return *this;
}

SpanBuilder& SpanBuilder::as_child_of(const MivoSpanContext* context) {
  return add_reference(TAGS::CHILD_OF, context);
}

SpanBuilder& SpanBuilder::as_child_of_span(const MivoSpan* span) {
  return as_child_of(span != nullptr ? &span->context() : nullptr);
}

SpanBuilder& SpanBuilder::with_tag(std::string_view key, Value value) {
  tags_.set(key, std::move(value));
  return *this;
}

SpanBuilder& SpanBuilder::with_start_time_ms(int64_t ms) {
  start_time_ms_ = ms;
  return *this;
}

bool SpanBuilder::is_rpc_server() const { return tags_[TAGS::SPAN_KIND] == TAGS::SPAN_KIND_SERVER; }

SpanPtr SpanBuilder::start() {
  const int64_t start_ms = start_time_ms_ ? *start_time_ms_ : tracer_.sdk().use<ServerTime>().time_ms();
  return std::make_shared<MivoSpan>(tracer_, operation_name_, new_context(), start_ms, shallow_copy(tags_),
                                    references_);
}

MivoSpanContext SpanBuilder::new_context() const {
  const std::string span_id = to_text(tracer_.unique_id());
  if (references_.empty() || !references_.front().get_span_context().has_trace()) {
    return {concat(tracer_.unique_id(), span_id), span_id, std::string(kNoParent),
            merged_baggage(references_)};
  }
  const MivoSpanContext& parent = preferred_of(references_).get_span_context();
  return {parent.get_trace_id(), span_id, parent.get_span_id(), merged_baggage(references_)};
}

// --- TracerBuilder ---

TracerBuilder::TracerBuilder(Sdk& sdk, std::string service_name, std::shared_ptr<SpanReporter> reporter,
                             Value sampler)
    : sdk_(sdk),
      service_name_(std::move(service_name)),
      reporter_(std::move(reporter)),
      sampler_(std::move(sampler)),
      scope_manager_(std::make_shared<MivoScopeManager>()) {}

TracerBuilder& TracerBuilder::with_reporter(std::shared_ptr<SpanReporter> reporter) {
  reporter_ = std::move(reporter);
  return *this;
}

TracerBuilder& TracerBuilder::with_sampler(Value sampler) {
  sampler_ = std::move(sampler);
  return *this;
}

TracerBuilder& TracerBuilder::with_scope_manager(std::shared_ptr<MivoScopeManager> scope_manager) {
  if (scope_manager) scope_manager_ = std::move(scope_manager);
  return *this;
}

TracerBuilder& TracerBuilder::with_tag(std::string_view key, Value value) {
  tags_.set(key, std::move(value));
  return *this;
}

TracerBuilder& TracerBuilder::with_tags(const Value& tags) {
  tags_.update(tags);
  return *this;
}

std::unique_ptr<MivoTracer> TracerBuilder::build() {
  if (!reporter_) reporter_ = std::make_shared<MivoRemoteReporter>(sdk_);
  return std::make_unique<MivoTracer>(*this);
}

// --- MivoTracer ---

MivoTracer::MivoTracer(const TracerBuilder& builder)
    : sdk_(builder.sdk_),
      service_name_(builder.service_name_),
      reporter_(builder.reporter_),
      sampler_(builder.sampler_),
      scope_manager_(builder.scope_manager_),
      http_codec_(builder.sdk_),
      tags_(shallow_copy(builder.tags_)) {
  tags_.set(TAGS::VERSION, get_version());
}

SpanBuilder MivoTracer::build_span(std::string_view operation_name) {
  return SpanBuilder(*this, std::string(operation_name));
}

int64_t MivoTracer::unique_id() { return sdk_.random(1, std::numeric_limits<int64_t>::max()); }

void MivoTracer::report_span(const MivoSpan& span) {
  if (reporter_) {
    reporter_->report_span(span);
  } else {
    sdk_.use<Log>().warn(kTracingLogTag, "reporter is nil");
  }
}

void MivoTracer::set_baggage_item(MivoSpan& span, std::string_view key, std::string_view value) {
  span.context_.set_baggage_item(key, value);
}

void MivoTracer::close() {
  if (reporter_) reporter_->close();
}

void MivoTracer::http_headers_inject(const MivoSpanContext& context, const Value& carrier) const {
  http_codec_.inject(context, carrier);
}

MivoSpanContext MivoTracer::http_headers_extract(const Value& carrier) const {
  return http_codec_.extract(carrier);
}

std::string MivoTracer::context_as_string(const MivoSpanContext* context) const {
  return MivoTextMapCodec::context_as_string(context);
}

std::shared_ptr<MivoScope> MivoTracer::activate_span(SpanPtr span) {
  return scope_manager_->activate(std::move(span));
}

SpanPtr MivoTracer::active_span() const { return scope_manager_->active_span(); }

}  // namespace vuvodez
