// An open file: the library's one road to the C library's file access. StdFile opens it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vuvodez {

class FileStream {
 public:
  enum class Mode { kRead, kReplace, kAppend };

  // Opens the file for bytes; test the stream to see whether that worked.
  FileStream(const std::string& path, Mode mode);
  // What a killed app leaves of a write: a stream that opens the file as `mode` says (so a replacing one cuts
  // it to nothing) and lets none of the bytes through, or, with `opens` false, one that touches nothing.
  static FileStream cut_off(const std::string& path, Mode mode, bool opens);
  // A stream that touches nothing and fails for the reason given.
  static FileStream refused(std::string reason);

  // False once opening, reading, writing or closing has failed; `error` is the system's text for it.
  explicit operator bool() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // The next `count` bytes, or fewer; none at the end and after a failure.
  std::string read(size_t count);
  bool write(std::string_view bytes);
  // Hands what was written so far to the system.
  bool flush();
  // Returns once what was written so far is on the disk.
  bool sync();
  // -1 when it cannot be told. Reading starts over afterwards.
  int64_t size();
  // Whether everything so far has worked. A full disk may show only here.
  bool close();

  // What the path names, seen without opening it. A regular file comes with its size; kFolder is a folder
  // where the system opens folders for reading; kUnknown is a path that only opening can tell about (a
  // folder elsewhere, a failure other than absence).
  enum class Kind { kMissing, kRegular, kFolder, kUnknown };
  struct Look {
    Kind kind = Kind::kUnknown;
    int64_t size = -1;
  };
  static Look look(const std::string& path);

  // Both give the system's error text, or nothing on success. `remove` takes a file or an empty directory.
  // `rename` replaces a file at `to` in one step, on Windows too.
  static std::optional<std::string> rename(const std::string& from, const std::string& to);
  static std::optional<std::string> remove(const std::string& path);
  static bool is_same_file(const std::string& a, const std::string& b);

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  void note_failure();

  FileStream() = default;

  std::unique_ptr<std::FILE, Closer> file_;
  std::string error_;
  bool keeps_writes_ = true;
};

}  // namespace vuvodez
