// An archive that the Windows host's libzip binding has opened (see kZipOpen in core/host_names.h). Entries
// count from 1. The host closes the archive when the last handle to it is gone, at the latest.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/args.h"

namespace vuvodez {

// How `get_name` reads an entry's name: as libzip guesses its encoding, or as the bytes that are stored.
inline constexpr int ZIP_FL_ENC_GUESS = 0;
inline constexpr int ZIP_FL_ENC_RAW = 64;

class ZipArchive {
 public:
  // From the binding's results: its handle, or nothing and an error text.
  explicit ZipArchive(Args opened);

  explicit operator bool() const { return handle_.is_table(); }
  const std::string& error() const { return error_; }
  // The binding's own record of functions.
  const Value& handle() const { return handle_; }

  int64_t entry_count() const;
  std::string get_name(int64_t index, int flags) const;
  // As the archive declares it.
  std::optional<int64_t> size(int64_t index, int flags) const;

  // The entry's stream; nil when it does not open.
  Value open(int64_t index, int flags) const;
  // Hands a stream's data to `sink` block by block, and closes it. Gives the number of bytes, or nothing when
  // the data is corrupt or `sink` has returned false.
  static std::optional<int64_t> read(const Value& entry, const std::function<bool(std::string_view)>& sink);
  void close() const;

 private:
  Value handle_;
  std::string error_;
};

}  // namespace vuvodez
