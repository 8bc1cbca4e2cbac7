/*
 * Converts file outcomes between the host's argument lists, the structs used in C++ and the value
 * lists handed to callers, and collects the failures of a batch.
 */
#include "vuvodez/platform/file_result.h"

namespace vuvodez {

FileResult FileResult::failure(int code, std::string_view message) {
  return {.code = code, .message = std::string(message)};
}

FileResult FileResult::of(Args results) {
  // A missing code becomes 0, which values() treats as no code.
  if (results[0].truthy()) return success();
  return failure(static_cast<int>(results[1].integer_or(0)), results[2].text());
}

Values FileResult::values() const {
  if (ok) return path.empty() ? Values{true} : Values{true, path};
  // A message alone is still sent, as (false, 0, message).
  if (code == 0 && message.empty()) return {false};
  return {false, code, message};
}

FileDigest FileDigest::failed(int code, std::string_view message) {
  return {.failure = FileResult::failure(code, message)};
}

Values FileDigest::values() const {
  if (!hex.empty()) return {hex};
  if (failure.code == 0) return {Value()};
  return {Value(), failure.code, failure.message};
}

Value FileStatus::to_value() const { return map({{"exists", exists}, {"size", size}}); }

void BatchFailures::add(const Value& path, const FileResult& result) {
  if (result) return;
  // Replaced at each failure: after codes 5 and 7 on two paths, report answers 7, while by_path_
  // holds both.
  last_ = result;
  by_path_.set(path.text(), map({{"code", result.code}, {"msg", result.message}}));
}

void BatchFailures::report(const Callback& cb) const {
  if (empty()) {
    cb(true);
  } else {
    cb(false, last_.code, last_.message, by_path_);
  }
}

}  // namespace vuvodez
