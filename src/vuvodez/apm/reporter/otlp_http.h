// Turns one batch of a store queue into the body of an OTLP/HTTP request in its early JSON form.
// The resource attributes are encoded once per change and category and reused as text.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "vuvodez/apm/store/store.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class OtlpHttp final : public Module {
 public:
  using Module::Module;

  // A logs document for a batch of `apm_record`s. Nil when the JSON writer refuses the batch.
  std::optional<std::string> build_otlp_logs_v2(const Value& resource, const Value& records);
  // The same for the records of the log queue, written from cloud log entries as they stand.
  std::optional<std::string> build_otlp_logs_v2(const Value& resource, const std::vector<QueuedLog>& records);
  // A spans document; writes the converted attributes back into each span record.
  std::optional<std::string> build_otlp_spans_v2(const Value& resource, const Value& spans);
  // The OTLP key-value list of a map; nil when no entry can be written.
  Value convert_kv_list(const Value& values, int level = 0);

  void describe(Exports& exports) override;

 private:
  struct CachedResource {
    Value copy;
    std::string json;
  };

  std::optional<std::string> get_static_resource_json(const Value& resource, std::string_view category);
  template <class Records>
  std::optional<std::string> logs_document(const Value& resource, std::string_view category,
                                           Records&& records, size_t count);
  // One log object of a logs document; false where the JSON writer refuses the record's name.
  bool write_log(std::string& out, const Value& record);
  bool write_log(std::string& out, const QueuedLog& log);
  // The key-value list of `values` as convert_kv_list gives it, written onto `out`; false, and `out` as it
  // was, where that gives nil.
  bool write_kv_list(std::string& out, const Value& values, int level);
  // One entry of a key-value list, followed by a comma; nothing for a value that the list leaves out.
  template <class Key>
  void write_kv_entry(std::string& out, const Key& key, const Value& value, int level);
  // `"values":` and the list, or nothing where the list is nil.
  void write_values(std::string& out, const Value& values, int level);
  // The "attributes" member and a comma, or nothing where the list is nil.
  void write_attributes(std::string& out, const Value& attributes);
  // The "timeUnixNano" member, and a comma: the digits of the millisecond followed by six digits of a
  // counter that runs from 1 to 999999.
  void write_time_unix_nano(std::string& out, int64_t millis);

  static constexpr size_t kCategories = 7;
  std::array<CachedResource, kCategories> cache_;
  int64_t sequence_ = 0;
  // The size of the last logs document and its number of records, to reserve the next one's room.
  size_t body_bytes_ = 0;
  size_t body_records_ = 0;
  // The tables being converted, outermost first.
  std::vector<const void*> converting_;
};

}  // namespace vuvodez
