/*
 * Wraps a C FILE and remembers its first failure as text in error_, on which the later success
 * answers rest. The constructor, look, rename and remove first refuse a path with a zero byte, and
 * set errno so that the refusal has a text. The static path functions need no open stream: rename
 * and remove return the error text instead of storing it.
 */
#include "vuvodez/platform/file_stream.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vuvodez {
namespace {

// With errno at 0 the text would speak of success, so an I/O error is named instead.
std::string system_error_text() { return std::strerror(errno != 0 ? errno : EIO); }

// The C library would stop reading at a zero byte, and so reach another file.
bool is_usable(const std::string& path) {
  // Set in advance, so that a refusal reads as an invalid argument; a C library call that fails
  // afterwards puts its own code in place.
  errno = EINVAL;
  return path.find('\0') == std::string::npos;
}

const char* flags_of(FileStream::Mode mode) {
  if (mode == FileStream::Mode::kRead) return "rb";
  return mode == FileStream::Mode::kAppend ? "ab" : "wb";
}

// Leaves the position at the end of the file, so the caller has to rewind.
int64_t end_position(std::FILE* file) {
#ifdef _WIN32
  return _fseeki64(file, 0, SEEK_END) == 0 ? _ftelli64(file) : -1;
#else
  return fseeko(file, 0, SEEK_END) == 0 ? ftello(file) : -1;
#endif
}

}  // namespace

FileStream::FileStream(const std::string& path, Mode mode) {
  if (is_usable(path)) file_.reset(std::fopen(path.c_str(), flags_of(mode)));
  if (!file_) note_failure();
}

FileStream FileStream::cut_off(const std::string& path, Mode mode, bool opens) {
  FileStream stream = opens ? FileStream(path, mode) : FileStream();
  // Set after opening, since a replacing mode must still empty the file.
  stream.keeps_writes_ = false;
  return stream;
}

FileStream FileStream::refused(std::string reason) {
  FileStream stream;
  stream.error_ = std::move(reason);
  return stream;
}

std::string FileStream::read(size_t count) {
  if (!file_) return {};
  std::string bytes(count, '\0');
  // Trims the buffer to what arrived: asking for 10 bytes with 4 left gives 4.
  bytes.resize(std::fread(bytes.data(), 1, count, file_.get()));
  if (std::ferror(file_.get()) == 0) return bytes;
  note_failure();
  // Bytes that came before the error are dropped, so a partial read is not taken for the end of
  // the file.
  return {};
}

bool FileStream::write(std::string_view bytes) {
  // The bytes are dropped but reported as written. This test comes before the one for a file, as a
  // cut-off stream may have none.
  if (!keeps_writes_) return error_.empty();
  if (!file_) return false;
  // An empty view may have a null data pointer, so it is not handed to fwrite.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size())
    note_failure();
  return error_.empty();
}

bool FileStream::flush() {
  if (file_ && std::fflush(file_.get()) != 0) note_failure();
  return error_.empty();
}

bool FileStream::sync() {
  // Flushing comes first: the disk sync covers only what has left the C library's buffer.
  if (!flush() || !file_) return error_.empty();
#ifdef _WIN32
  const bool synced = _commit(_fileno(file_.get())) == 0;
#else
  const bool synced = ::fsync(fileno(file_.get())) == 0;
#endif
  if (!synced) note_failure();
  return error_.empty();
}

int64_t FileStream::size() {
  if (!file_) return -1;
  const int64_t end = end_position(file_.get());
  std::rewind(file_.get());
  return end;
}

bool FileStream::close() {
  // Ownership is given up before fclose, which ends the FILE even when it fails; otherwise Closer
  // would close it a second time. A repeated close finds no file and gives the same answer.
  if (file_ && std::fclose(file_.release()) != 0) note_failure();
  return error_.empty();
}

void FileStream::note_failure() {
  // Keeps the first failure, as later ones may only follow from it. Call this right after the
  // failing call, before something else changes errno.
  if (error_.empty()) error_ = system_error_text();
}

FileStream::Look FileStream::look(const std::string& path) {
  if (!is_usable(path)) return {Kind::kMissing};
#ifdef _WIN32
  struct _stat64 info {};
  const bool seen = _stat64(path.c_str(), &info) == 0;
  const bool regular = seen && (info.st_mode & _S_IFMT) == _S_IFREG;
#else
  struct stat info {};
  const bool seen = ::stat(path.c_str(), &info) == 0;
  const bool regular = seen && S_ISREG(info.st_mode);
  if (seen && S_ISDIR(info.st_mode)) return {Kind::kFolder};
#endif
  if (regular) return {Kind::kRegular, static_cast<int64_t>(info.st_size)};
  // Opening fails the same way for a name that is not there.
  if (!seen && (errno == ENOENT || errno == ENOTDIR)) return {Kind::kMissing};
  // Leaves kUnknown with size -1, for instance when access to the path is denied.
  return {};
}

std::optional<std::string> FileStream::rename(const std::string& from, const std::string& to) {
  if (!is_usable(from) || !is_usable(to)) return system_error_text();
#ifdef _WIN32
  // The C library's rename refuses an existing target there; this form replaces it.
  constexpr DWORD kReplacing = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (MoveFileExA(from.c_str(), to.c_str(), kReplacing)) return std::nullopt;
  // MoveFileExA does not report through errno, which still holds the EINVAL from is_usable, so a
  // refused access is named instead.
  errno = EACCES;
#else
  if (std::rename(from.c_str(), to.c_str()) == 0) return std::nullopt;
#endif
  return system_error_text();
}

std::optional<std::string> FileStream::remove(const std::string& path) {
  if (is_usable(path) && std::remove(path.c_str()) == 0) return std::nullopt;
  return system_error_text();
}

bool FileStream::is_same_file(const std::string& a, const std::string& b) {
  try {
    std::error_code ignored;
    // Equal names count as the same file even if nothing exists there. With an error_code, a
    // failed comparison gives false instead of throwing.
    return a == b || std::filesystem::equivalent(a, b, ignored);
  } catch (const std::system_error&) {
    return false;  // On Windows, a name that is not in the expected encoding.
  }
}

}  // namespace vuvodez
