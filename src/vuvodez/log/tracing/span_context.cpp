#include "vuvodez/log/tracing/span_context.h"

#include <utility>

namespace vuvodez {

MivoSpanContext::MivoSpanContext(std::string trace_id, std::string span_id, std::string parent_id,
                                 Baggage baggage)
    : trace_id_(std::move(trace_id)),
      span_id_(std::move(span_id)),
      parent_id_(std::move(parent_id)),
      baggage_(std::move(baggage)) {}

std::optional<std::string> MivoSpanContext::get_baggage_item(std::string_view key) const {
  const auto item = baggage_.find(key);
  if (item == baggage_.end()) return std::nullopt;
  return item->second;
}

void MivoSpanContext::set_baggage_item(std::string_view key, std::string_view value) {
  baggage_[std::string(key)] = value;
}

MivoReference::MivoReference(MivoSpanContext span_context, std::string_view type)
    : span_context_(std::move(span_context)), type_(type) {}

}  // namespace vuvodez
