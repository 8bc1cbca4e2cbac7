// Span contexts as header entries, in the Jaeger propagation format. Keys are compared exactly, and values
// are not URL-encoded.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/value.h"
#include "vuvodez/log/tracing/span_context.h"
#include "vuvodez/log/tracing/tags.h"

namespace vuvodez {

class Sdk;

class MivoTextMapCodec {
 public:
  explicit MivoTextMapCodec(Sdk& sdk, std::string_view context_key = TAGS::INJECT_HTTP_HEADER,
                            std::string_view baggage_prefix = "uberctx-");

  // "trace:span:parent:flag"; "" for null.
  static std::string context_as_string(const MivoSpanContext* context);
  static std::string prefixed(std::string_view key, std::string_view prefix);
  static std::string un_prefixed(std::string_view key, std::string_view prefix);

  // The carrier must be a map.
  void inject(const MivoSpanContext& context, const Value& carrier) const;
  // What is malformed is skipped; without sound ids the context has no trace.
  MivoSpanContext extract(const Value& carrier) const;

 private:
  void read_baggage_list(std::string_view items, Baggage& baggage) const;

  Sdk& sdk_;
  std::string context_key_;
  std::string baggage_prefix_;
};

}  // namespace vuvodez
