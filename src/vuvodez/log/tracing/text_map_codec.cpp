#include "vuvodez/log/tracing/text_map_codec.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "vuvodez/core/text.h"
#include "vuvodez/log/tracing/tracer.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/string_utils.h"

namespace vuvodez {
namespace {

constexpr std::string_view kBaggageListKey = "jaeger-baggage";
constexpr size_t kContextFields = 4;  // The three ids and the flag.

}  // namespace

MivoTextMapCodec::MivoTextMapCodec(Sdk& sdk, std::string_view context_key, std::string_view baggage_prefix)
    : sdk_(sdk), context_key_(context_key), baggage_prefix_(baggage_prefix) {}

std::string MivoTextMapCodec::context_as_string(const MivoSpanContext* context) {
  if (context == nullptr) return {};
  return concat(context->get_trace_id(), ':', context->get_span_id(), ':', context->get_parent_id(), ':',
                context->get_flag());
}

std::string MivoTextMapCodec::prefixed(std::string_view key, std::string_view prefix) {
  return concat(prefix, key);
}

std::string MivoTextMapCodec::un_prefixed(std::string_view key, std::string_view prefix) {
  return std::string(key.substr(key.starts_with(prefix) ? prefix.size() : 0));
}

void MivoTextMapCodec::inject(const MivoSpanContext& context, const Value& carrier) const {
  sdk_.use<Log>().debug(kTracingLogTag, "inject");
  carrier.set(context_key_, context_as_string(&context));
  for (const auto& [key, value] : context.get_baggage()) carrier.set(prefixed(key, baggage_prefix_), value);
}

MivoSpanContext MivoTextMapCodec::extract(const Value& carrier) const {
  Log& log = sdk_.use<Log>();
  log.debug(kTracingLogTag, "extract");
  std::vector<std::string> ids;
  Baggage baggage;
  for (const auto& [key, value] : carrier.entries()) {
    if (key == context_key_) {
      ids = split_string(value.text(), ":");
      if (ids.size() != kContextFields) log.debug(kTracingLogTag, "extract contextKey error");
    } else if (key.text().starts_with(baggage_prefix_)) {
      baggage[un_prefixed(key.text(), baggage_prefix_)] = to_text(value);
    } else if (key == kBaggageListKey) {
      read_baggage_list(value.text(), baggage);
    }
  }
  if (ids.size() != kContextFields) ids.assign(kContextFields, "");
  return MivoSpanContext(ids[0], ids[1], ids[2], std::move(baggage));
}

void MivoTextMapCodec::read_baggage_list(std::string_view items, Baggage& baggage) const {
  for (const std::string& item : split_string(items, ",")) {
    const std::vector<std::string> sides = split_string(item, "=");
    if (sides.size() == 2) {
      baggage[sides[0]] = sides[1];
    } else {
      sdk_.use<Log>().debug(kTracingLogTag, "extract header_var_list error");
    }
  }
}

}  // namespace vuvodez
