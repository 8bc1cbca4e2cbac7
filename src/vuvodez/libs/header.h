// The headers of a request or a response, found by name in any letter case.
//
//   Header::of(params).set("trace-id", id);                      // Changes the record's own map.
//   Header::over(response["headers"]).get("Content-Type");
//   response.set("headers", Header::New(sdk(), raw).to_value());  // A copy with lower-case names.
#pragma once

#include <string_view>
#include <utility>

#include "vuvodez/core/value.h"

namespace vuvodez {

class Sdk;

// A handle: copies share one map.
class Header {
 public:
  // A new map that stores its names in lower case. A value that is no text, number or boolean is logged.
  static Header New(Sdk& sdk, const Value& headers = {});
  // The map that New would make, for headers that nothing else holds, as those of a record just decoded: a
  // map whose names are in lower case already and whose values New keeps as they are is that map itself.
  static Value folded(Sdk& sdk, const Value& own_headers);
  // Works on that very map, or on a new one when it is none. New names keep their spelling.
  static Header over(const Value& headers);
  // Works on the record's `headers`, which are created when absent.
  static Header of(const Value& record);

  Value get(std::string_view name) const;
  bool has(std::string_view name) const { return !get(name).is_nil(); }
  // Replaces the header in whatever spelling it had. Nil removes it; a boolean is stored as its text.
  void set(std::string_view name, const Value& value) const;
  bool empty() const { return map_.empty(); }

  const Value& to_value() const { return map_; }

 private:
  Header(Value map, bool folds_names) : map_(std::move(map)), folds_names_(folds_names) {}

  Value map_;
  bool folds_names_;
};

// A copy with what every request carries: "User-Agent", "Accept-Charset" and "trace-id" unless they are
// given, and always "Net-Type".
Header check_and_update_headers(Sdk& sdk, const Value& headers = {});

}  // namespace vuvodez
