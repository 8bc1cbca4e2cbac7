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

bool exists(const std::filesystem::path& path);
bool is_directory(const std::filesystem::path& path);
// Nothing unless it is a regular file.
std::optional<int64_t> size(const std::filesystem::path& path);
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
