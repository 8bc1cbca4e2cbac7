/*
 * Reads a zip whole into memory, and reports each failed check as a refusal text that the caller
 * passes on.
 */
#include "vuvodez/log/log_archive.h"

#include "vuvodez/core/text.h"
#include "vuvodez/platform/file_system.h"

namespace vuvodez {

LogArchive read_log_archive(Sdk& sdk, std::string_view path, double max_size,
                            const std::function<void(const std::string&)>& note) {
  // The comparison is case-sensitive, so "a.ZIP" is refused.
  if (!path.ends_with(".zip")) {
    return {.refusal = format_text("file_path_name is not a zip file, file_path_name = '%s'", {path})};
  }
  const Value bytes = sdk.use<FileSystem>().readfile_fullpath(path);
  if (bytes.is_nil()) return {.refusal = format_text("file no found. file_path_name = '%s'", {path})};

  const size_t size = bytes.text().size();
  note(concat("file length:", size, ", max length:", max_size));
  // A file of exactly max_size passes. The check runs after the read, on the bytes in memory.
  if (static_cast<double>(size) > max_size) {
    return {.refusal = concat("file too large. must less than ", max_size / kMebibyte, 'M')};
  }
  return {.bytes = bytes};
}

}  // namespace vuvodez
