// What identifies a span across processes, and how one span refers to another.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vuvodez {

using Baggage = std::map<std::string, std::string, std::less<>>;

// Ids are opaque texts, empty when absent. The tracer's own are decimal; a root span's parent is "0".
class MivoSpanContext {
 public:
  MivoSpanContext() = default;
  MivoSpanContext(std::string trace_id, std::string span_id, std::string parent_id, Baggage baggage = {});

  const std::string& get_trace_id() const { return trace_id_; }
  const std::string& get_span_id() const { return span_id_; }
  const std::string& get_parent_id() const { return parent_id_; }
  const std::string& to_trace_id() const { return trace_id_; }
  const std::string& to_span_id() const { return span_id_; }
  // Neither the sampled nor the debug bit is ever set.
  int get_flag() const { return 0; }
  bool has_trace() const { return !trace_id_.empty() && !span_id_.empty(); }

  const Baggage& get_baggage() const { return baggage_; }
  size_t get_baggage_count() const { return baggage_.size(); }
  std::optional<std::string> get_baggage_item(std::string_view key) const;
  void set_baggage_item(std::string_view key, std::string_view value);

 private:
  std::string trace_id_;
  std::string span_id_;
  std::string parent_id_;
  Baggage baggage_;
};

class MivoReference {
 public:
  MivoReference(MivoSpanContext span_context, std::string_view type);

  const MivoSpanContext& get_span_context() const { return span_context_; }
  // TAGS::CHILD_OF or TAGS::FOLLOWS_FROM.
  const std::string& get_type() const { return type_; }

 private:
  MivoSpanContext span_context_;
  std::string type_;
};

}  // namespace vuvodez
