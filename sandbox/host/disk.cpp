/*
 * Turns the paths an app hands to the host into real paths on this computer and does the plain
 * file work on them. A path first passes through `local_path`, which reads the dialect, and then
 * `Device::local`, which puts it below the device's folder unless it is already inside. The free
 * functions take such mapped paths and report a disk failure by their result, through error codes.
 * Devices in one process share the folder behind "/sdcard", so what one writes there another can
 * see.
 */
#include "sandbox/host/disk.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "vuvodez/core/text.h"

namespace vuvodez::sandbox::disk {
namespace {

namespace fs = std::filesystem;

constexpr size_t kBlockSize = 64 * 1024;
constexpr std::string_view kSharedStorage = "/sdcard";

// The phone's shared storage, "/sdcard", lies in a folder of this process's own, removed at its end.
const fs::path& shared_storage() {
  // Built on first use. The process id keeps test processes that run side by side apart. Nothing
  // makes the folder here; it appears with the first write or directory made below it.
  static const struct Root {
    fs::path path = fs::temp_directory_path() / concat("vuvodez-sdcard-", static_cast<int64_t>(::getpid()));
    ~Root() {
      std::error_code error;
      // The error-code form is needed because a destructor must not throw; a folder that was never
      // made is no error.
      fs::remove_all(path, error);
    }
  } root;
  return root.path;
}

}  // namespace

fs::path local_path(Os os, std::string_view path) {
  // System calls end a name at the zero byte, so "a\0b" would otherwise open "a".
  if (path.find('\0') != std::string_view::npos) return {};
  if (os == Os::kWindows) return fs::path(replace_all(path, "\\", "/"));
  // The character after the prefix must be a separator or the end: "/sdcard" and "/sdcard/a"
  // match, "/sdcardx" does not.
  if (path.starts_with(kSharedStorage) &&
      (path.size() == kSharedStorage.size() || path[kSharedStorage.size()] == '/')) {
    // `relative_path` drops the leading "/". Joined with an absolute path, `/` would discard the
    // folder on its left.
    return shared_storage() / fs::path(path.substr(kSharedStorage.size())).relative_path();
  }
  return fs::path(path);
}

bool has_drive(std::string_view path) {
  // The cast matters because `isalpha` is undefined for a negative char, such as a UTF-8 byte.
  return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

namespace {

// Compares whole parts, not characters, so "/a/bc" is not below "/a/b". A folder counts as below
// itself.
bool lies_below(const fs::path& path, const fs::path& folder) {
  // An empty folder would match every path; a device without a package has one.
  if (folder.empty()) return false;
  auto [end, at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  // A folder written with a trailing "/" ends in an empty part, which the path need not have.
  return end == folder.end() || (std::next(end) == folder.end() && end->empty());
}

// The path's parts below `folder`, where a ".." takes back the part before it and none climbs above.
fs::path below(const fs::path& folder, const fs::path& path) {
  // For "/a/../../b", "a" is pushed and taken back, the second ".." finds nothing to take, and "b"
  // remains: the result is folder/b.
  std::vector<fs::path> parts;
  for (const fs::path& part : path.relative_path()) {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
  }
  fs::path result = folder;
  for (const fs::path& part : parts) result /= part;
  return result;
}

}  // namespace

// Both folders are made absolute and normal because `is_inside` compares them part by part with
// normalized paths. An empty package stays empty and so contains nothing.
Device::Device(Os os, fs::path root, fs::path package)
    : os_(os),
      root_(fs::absolute(root).lexically_normal()),
      package_(package.empty() ? fs::path() : fs::absolute(package).lexically_normal()) {}

fs::path Device::local(std::string_view path) const {
  if (path.empty()) return {};
  const fs::path dialect = local_path(os_, path);
  if (dialect.empty()) return {};
  const std::string text = dialect.generic_string();
  // Comes before the test for an absolute path, since "C:/x" is a relative path to this system.
  // With the letter in upper case, "c:\Games\a.txt" and "C:\Games\a.txt" both give
  // root/C/Games/a.txt.
  if (os_ == Os::kWindows && has_drive(text)) {
    const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return below(root_ / std::string(1, drive), fs::path("/" + text.substr(2)));
  }
  if (dialect.is_absolute()) {
    // Normalized before the test, so that a path which starts in the root and leaves it through
    // ".." is judged by where it ends, and then placed below the root.
    const fs::path normal = dialect.lexically_normal();
    return is_inside(normal) ? normal : below(root_, normal);
  }
  return below(root_, fs::path("/") / dialect);
}

bool Device::is_inside(const fs::path& path) const {
  return lies_below(path, root_) || lies_below(path, package_) || lies_below(path, shared_storage());
}

std::optional<fs::path> resolved(const fs::path& path) {
  if (path.empty()) return std::nullopt;
  std::error_code error;
  fs::path real = fs::weakly_canonical(path, error);
  if (error) return std::nullopt;
  return real;
}

bool exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

bool is_directory(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

std::optional<int64_t> size(const fs::path& path) {
  std::error_code error;
  const auto bytes = fs::file_size(path, error);
  if (error) return std::nullopt;
  return static_cast<int64_t>(bytes);
}

Look look(const fs::path& path) {
  struct stat seen {};
  // One `stat` answers both questions, so existence and size belong to the same moment. It follows
  // links: a link to nothing does not exist.
  if (::stat(path.c_str(), &seen) != 0) return {};
  if (!S_ISREG(seen.st_mode)) return {.exists = true};
  return {.exists = true, .size = static_cast<int64_t>(seen.st_size)};
}

bool make_dirs(const fs::path& path) {
  std::error_code error;
  fs::create_directories(path, error);
  // `create_directories` answers false for a folder that was there already, so the result comes
  // from a fresh look. Without `disk::` the call would be ambiguous, as the argument's type also
  // brings in the function of std::filesystem.
  return disk::is_directory(path);
}

std::optional<std::string> read(const fs::path& path) {
  const std::optional<int64_t> length = size(path);
  if (!length) return std::nullopt;
  std::string bytes(*length, '\0');
  std::ifstream file(path, std::ios::binary);
  // Fails when the file cannot be opened or has shrunk since its size was taken. An empty file
  // gives an empty text, not nothing.
  if (!file.read(bytes.data(), *length)) return std::nullopt;
  return bytes;
}

bool write(const fs::path& path, std::string_view bytes, bool append, bool owner_only) {
  make_dirs(path.parent_path());
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  // The mode counts just when the file is created; an existing file keeps its own.
  const int file = ::open(path.c_str(), flags, owner_only ? S_IRUSR | S_IWUSR : 0666);
  if (file < 0) return false;
  bool is_written = true;
  // One call may take fewer bytes than offered: if 60 of 100 are taken, the next starts at 60 with
  // 40. An interrupted call is repeated, and a count of zero ends the loop as a failure. Empty
  // `bytes` skip the loop, which still leaves a new or emptied file.
  for (size_t done = 0; is_written && done < bytes.size();) {
    const ssize_t count = ::write(file, bytes.data() + done, bytes.size() - done);
    is_written = count > 0 || (count < 0 && errno == EINTR);
    if (count > 0) done += static_cast<size_t>(count);
  }
  // A log line that is appended need not wait for the disk; a whole file must.
  is_written = is_written && (append || ::fsync(file) == 0);
  // `close` stands first so that the descriptor is released after a failed write too.
  return ::close(file) == 0 && is_written;
}

std::optional<std::string> md5(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  // A directory can be opened as a stream on some systems; the size check turns it away.
  if (!file || !size(path)) return std::nullopt;

  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr);
  std::string block(kBlockSize, '\0');
  // The last block is usually short, which sets the stream's fail state, so the loop goes by the
  // bytes received. A file of 100000 bytes gives blocks of 65536 and 34464, then zero.
  while (file.read(block.data(), kBlockSize).gcount() > 0) {
    EVP_DigestUpdate(context.get(), block.data(), file.gcount());
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
  unsigned length = 0;
  EVP_DigestFinal_ex(context.get(), digest.data(), &length);
  return to_hex(std::string(digest.begin(), digest.begin() + length));
}

Value listing(const fs::path& directory, bool recursive) {
  if (!disk::is_directory(directory)) return {};
  // The map does the sorting, as the iterator gives entries in no set order.
  std::map<std::string, bool> found;
  std::error_code error;
  for (fs::recursive_directory_iterator it(directory, error), end; it != end; it.increment(error)) {
    // Must be repeated for each entry, because moving on switches recursion back on.
    if (!recursive) it.disable_recursion_pending();
    // Looks through links, so a link to a directory is listed as one, though the iterator does not
    // descend into it.
    found[it->path().lexically_relative(directory).string()] = disk::is_directory(it->path());
  }
  Value entries = list();
  for (const auto& [path, is_dir] : found) entries.push(map({{"path", path}, {"is_dir", is_dir}}));
  return entries;
}

}  // namespace vuvodez::sandbox::disk
