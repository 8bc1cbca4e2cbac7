/*
 * Serves packaged files from two layers, the entries in memory first and the package folder on
 * disk second. read() looks at these layers alone, while lread() adds the app's own storage in an
 * order that depends on the OS. listing() merges both layers, and release() copies what it lists
 * into the device's storage, fetching the bytes through read().
 */
#include "sandbox/host/package_service.h"

#include "sandbox/host/disk.h"
#include "sandbox/host/file_service.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {

void PackageService::install() {
  host_.sync_function("lread", [this](std::string_view path) { return lread(path); });

  if (host_.os() == Os::kAndroid) {
    host_.async_command("FILE_LIST_BUNDLE", [this](const Command& command, Reply reply) {
      reply.json(map({{"value", listing(command.text("path"), command.params["recur"].truthy())}}));
    });
    host_.async_command("RELASE_BUILTIN_RES", [this](const Command& command, Reply reply) {
      reply.json(release(command.text("src"), command.text("dst")));
    });
  } else if (host_.os() == Os::kIos) {
    // Unlike `lread` on iOS, which stays within the package, this reads the device's storage.
    host_.sync_function("read_file",
                        [this](std::string_view path) { return disk::read(host_.device().local(path)); });
    host_.async_function("list_bundle", [this](Reply reply, std::string_view path, bool recursive) {
      reply.json(listing(path, recursive));
    });
    host_.async_function(
        "release_bundle_res",
        [this](Reply reply, std::string_view src, std::string_view dst) { reply.json(release(src, dst)); });
  }
}

// Where a name of the package lies below its folder; nothing without a folder or for a name that climbs out.
std::optional<std::string> PackageService::in_package(std::string_view name) const {
  const std::string& folder = host_.options().package_dir;
  const std::filesystem::path inside = std::filesystem::path(name).lexically_normal();
  // Judged on the normal form: "a/../b" becomes "b" and passes, "a/../../b" becomes "../b" and is
  // refused. The test for an empty path guards the look at its first part; an empty name stands
  // for the folder itself.
  if (folder.empty() || inside.is_absolute() || (!inside.empty() && *inside.begin() == ".."))
    return std::nullopt;
  return concat(folder, '/', name);
}

void PackageService::put(std::string_view name, std::string bytes) {
  files_[std::string(name)] = std::move(bytes);
}

// The entry is blanked and not erased, since erasing it would bring the folder's file back into
// view. A later put() restores the name.
void PackageService::remove(std::string_view name) { files_[std::string(name)] = std::nullopt; }

std::optional<std::string> PackageService::read(std::string_view name) const {
  const std::string key = disk::local_path(host_.os(), name).string();
  // An entry ends the search even when it has no bytes, so a removed name never falls through to
  // the disk.
  if (const auto found = files_.find(key); found != files_.end()) return found->second;
  const std::optional<std::string> path = in_package(key);
  return path ? disk::read(*path) : std::nullopt;
}

std::optional<std::string> PackageService::lread(std::string_view path) const {
  if (host_.os() == Os::kIos) return read(path);
  const std::filesystem::path local = disk::local_path(host_.os(), path);
  // A full path names a file of the device and bypasses the package.
  if (local.is_absolute() || (host_.os() == Os::kWindows && disk::has_drive(path)))
    return disk::read(host_.device().local(path));
  if (host_.os() == Os::kWindows) {
    // On Windows a file written below the files directory wins over the packaged one. On Android
    // the package comes first, and storage is only the last resort.
    const std::string below_files = concat(host_.service<FileService>().files_dir(), '/', path);
    if (auto written = disk::read(host_.device().local(below_files))) return written;
  }
  if (auto packaged = read(path)) return packaged;
  // The app's own file of that name, as its process opens a relative path: in its storage.
  return disk::read(host_.device().local(path));
}

Value PackageService::listing(std::string_view directory, bool recursive) const {
  // "/a/b/" becomes "a/b/" and the root becomes "". The closing slash keeps "a/b2/x" out of the
  // listing of "a/b".
  const std::string prefix = trim(directory, "/").empty() ? "" : concat(trim(directory, "/"), '/');
  std::map<std::string, bool> is_dir;
  if (const std::optional<std::string> folder = in_package(prefix)) {
    // Read with all its levels even for a flat listing, which is filtered at the end.
    for (const Value& entry : disk::listing(*folder, true).items()) {
      is_dir[entry["path"].text()] = entry["is_dir"].truthy();
    }
  }
  for (const auto& [name, bytes] : files_) {
    if (!name.starts_with(prefix)) continue;
    const std::string path = name.substr(prefix.size());
    if (!bytes) {
      // Takes out what the folder contributed under this name.
      is_dir.erase(path);
      continue;
    }
    is_dir[path] = false;
    // Files in memory have no folder entries, so their parents are derived: "x/y/z.lua" adds "x"
    // and "x/y" as directories.
    for (size_t end = path.find('/'); end != std::string::npos; end = path.find('/', end + 1)) {
      is_dir[path.substr(0, end)] = true;
    }
  }

  Value entries = list();
  for (const auto& [path, is_directory] : is_dir) {
    if (recursive || !contains_text(path, "/")) entries.push(map({{"path", path}, {"is_dir", is_directory}}));
  }
  return entries;
}

// Releases a folder with all its files, or a single file. `succ` is true only if each copy worked.
Value PackageService::release(std::string_view name, std::string_view destination) const {
  const auto copy = [this](const std::string& from, const std::string& to) {
    const std::optional<std::string> bytes = read(from);
    return bytes && disk::write(host_.device().local(to), *bytes);
  };
  const std::string source(trim(name, "/"));
  const Value entries = listing(source, true);
  // An empty listing means that the name is taken for a file: it is copied here and the loop has
  // nothing to do. A name that does not exist fails in this copy.
  bool released = !entries.empty() || copy(source, std::string(destination));
  for (const Value& entry : entries.items()) {
    if (entry["is_dir"].truthy()) continue;
    // `&=` does not short-circuit, so the remaining files are still copied after one has failed.
    released &= copy(concat(source, '/', entry["path"]), concat(destination, '/', entry["path"]));
  }
  return map({{"succ", released}, {"msg", released ? "" : concat("cannot release ", name)}});
}

}  // namespace vuvodez::sandbox
