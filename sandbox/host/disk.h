// The real files behind the sandbox host's services.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/sdk.h"
#include "vuvodez/core/value.h"

namespace vuvodez::sandbox::disk {

// A path of the dialect as this system reads it. Like the library's own file access, it takes the PC's "\"
// for "/". A phone's shared storage, "/sdcard", lies in a folder of this process's own, so that nothing is
// written outside the sandbox. A path with a zero byte names nothing.
std::filesystem::path local_path(Os os, std::string_view path);
// A PC's path that begins with a drive letter, "C:".
bool has_drive(std::string_view path);

// Where one device's files lie on this computer. Every path that the host is given lands inside the device:
// one already inside its folder (the app's storage), its package or the phone's shared storage stands as it
// is; any other absolute path, and a relative one, is taken as lying below the device's folder, with a PC's
// drive letter as a folder of that name there. ".." never climbs out. An empty path names nothing.
class Device {
 public:
  Device(Os os, std::filesystem::path root, std::filesystem::path package);

  Os os() const { return os_; }
  std::filesystem::path local(std::string_view path) const;

 private:
  bool is_inside(const std::filesystem::path& path) const;

  Os os_;
  std::filesystem::path root_;
  std::filesystem::path package_;
};

bool exists(const std::filesystem::path& path);
bool is_directory(const std::filesystem::path& path);
// Nothing unless it is a regular file.
std::optional<int64_t> size(const std::filesystem::path& path);
// The path with what exists of it resolved through symbolic links, the rest appended; nothing when that
// fails (a loop of links, a folder that cannot be read).
std::optional<std::filesystem::path> resolved(const std::filesystem::path& path);
// Whether the path names anything, with the size of a regular file, from one look at the disk.
struct Look {
  bool exists = false;
  std::optional<int64_t> size;
};
Look look(const std::filesystem::path& path);
// With its parents; true when it exists afterwards.
bool make_dirs(const std::filesystem::path& path);

std::optional<std::string> read(const std::filesystem::path& path);
// Makes the parent directory. A whole file is on the disk when it answers true; `owner_only` makes a new one
// readable by this user alone.
bool write(const std::filesystem::path& path, std::string_view bytes, bool append = false,
           bool owner_only = false);
// In lower-case hex; read in blocks.
std::optional<std::string> md5(const std::filesystem::path& path);

// [{path, is_dir}], sorted and relative to the directory; nil when it is none.
Value listing(const std::filesystem::path& directory, bool recursive);

}  // namespace vuvodez::sandbox::disk
