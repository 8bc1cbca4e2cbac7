/*
 * Packs and unpacks zip archives with libzip and offers this in the form each system's host has.
 * Android and iOS get whole-archive operations that reply with a record of succ and a text;
 * Windows gets a thin binding whose archive and entry records hold callbacks over shared libzip
 * handles. Both ways of reading go through open_archive, open_entry and read_block, so limits and
 * lifetimes are kept there. Paths from the game are mapped by the device before they touch the
 * disk. archive_of builds an archive wholly in memory.
 */
#include "sandbox/host/zip_service.h"

#include <zip.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "sandbox/host/disk.h"
#include "vuvodez/core/host_names.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/path.h"

namespace vuvodez::sandbox {
namespace {

namespace fs = std::filesystem;
using Archive = std::shared_ptr<zip_t>;
using Entry = std::shared_ptr<zip_file_t>;

constexpr int64_t kBlockSize = 64 * 1024;
constexpr int64_t kLargestRead = 64 * 1024 * 1024;

// The error text is written only on failure; unzip relies on this, taking an empty text for
// success.
Archive open_archive(const fs::path& path, int flags, std::string& error_text) {
  int code = 0;
  // The deleter discards instead of closing, so changes made through such a handle are not written
  // back.
  if (zip_t* archive = zip_open(path.c_str(), flags, &code)) return {archive, zip_discard};
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  error_text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return nullptr;
}

// The entry keeps its archive open.
Entry open_entry(const Archive& archive, int64_t index, int flags) {
  zip_file_t* entry = archive ? zip_fopen_index(archive.get(), index, flags) : nullptr;
  if (entry == nullptr) return nullptr;
  // The deleter holds a copy of the archive pointer. A script may thus close the archive first and
  // go on reading the entry; the archive is released after its last entry.
  return {entry, [archive](zip_file_t* file) { zip_fclose(file); }};
}

// Empty at the end; nothing for corrupt data.
std::optional<std::string> read_block(const Entry& entry, int64_t count) {
  // A count of -5 becomes 0 and a huge one 64 MiB, which bounds the allocation. A count of 0
  // yields an empty block, which looks the same as the end.
  std::string block(std::clamp<int64_t>(count, 0, kLargestRead), '\0');
  const int64_t length = entry ? zip_fread(entry.get(), block.data(), block.size()) : -1;
  if (length < 0) return std::nullopt;
  block.resize(length);
  return block;
}

bool extract_entry(const Archive& archive, int64_t index, const fs::path& destination) {
  const char* stored_name = zip_get_name(archive.get(), index, 0);
  const std::string name = stored_name != nullptr ? stored_name : "";
  // Checked before anything is created, so a name that leads out of the destination leaves no
  // trace on the disk.
  if (!Path::stays_inside(name)) return false;
  const fs::path target = destination / name;
  if (!disk::make_dirs(target.parent_path())) return false;
  // For "a/b/" the parent path is "a/b" itself, so the step above has already made the directory.
  if (name.ends_with('/')) return true;

  const Entry entry = open_entry(archive, index, 0);
  std::ofstream file(target, std::ios::binary);
  std::optional<std::string> block;
  while ((block = read_block(entry, kBlockSize)) && !block->empty()) file << *block;
  // Closing flushes the last bytes, so the stream must be tested after it to notice a full disk. A
  // missing block means that the loop ended on corrupt data, not at the end.
  file.close();
  return block && file.good();
}

Value unzip(const disk::Device& device, std::string_view src, std::string_view dst) {
  std::string error;
  const fs::path destination = device.local(dst);
  const Archive archive = open_archive(device.local(src), ZIP_RDONLY, error);
  if (archive && !disk::make_dirs(destination)) error = "cannot make the destination";
  // The error text doubles as the state: after a failed open the archive is null and must not be
  // asked for its count.
  const int64_t count = error.empty() ? zip_get_num_entries(archive.get(), 0) : 0;
  for (int64_t index = 0; index < count; ++index) {
    // A failed entry does not stop the rest. If entries 2 and 5 fail, the others are still
    // extracted and the message names 5.
    if (!extract_entry(archive, index, destination)) error = concat("cannot extract entry ", index + 1);
  }
  return map({{"succ", error.empty()}, {"msg", error}});
}

bool add_entry(zip_t* archive, const std::string& name, zip_source_t* source) {
  // libzip takes over the source only when the add succeeds; otherwise it is still ours to free.
  // Freeing null does nothing.
  if (source != nullptr && zip_file_add(archive, name.c_str(), source, 0) >= 0) return true;
  zip_source_free(source);
  return false;
}

// Packs a file under the name, or a directory's files below it.
bool pack(const fs::path& src, const std::string& name, const fs::path& dst) {
  if (!disk::exists(src) || !disk::make_dirs(dst.parent_path())) return false;
  // An archive that already exists at the destination is replaced, not extended.
  zip_t* archive = zip_open(dst.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
  if (archive == nullptr) return false;
  const auto add_file = [archive](const std::string& entry_name, const fs::path& path) {
    return add_entry(archive, entry_name, zip_source_file(archive, path.c_str(), 0, -1));
  };

  bool packed = disk::is_directory(src) || add_file(name, src);
  // Directories get no entries of their own, so empty ones are lost. A file "a/b.txt" below a
  // source packed as "save" is stored as "save/a/b.txt".
  for (const Value& file : disk::listing(src, true).items()) {
    if (!file["is_dir"].truthy())
      packed &= add_file(concat(name, '/', file["path"]), src / file["path"].text());
  }
  // The source files are read during zip_close, not when added, so they must still exist here.
  // libzip writes no file for an archive without entries, so packing an empty directory reports
  // failure.
  if (packed && zip_close(archive) == 0) return disk::exists(dst);
  // A failed zip_close leaves the handle open, so it has to be discarded here as well.
  zip_discard(archive);
  return false;
}

Value zip_reply(const disk::Device& device, std::string_view src, const std::string& name,
                const std::string& dst) {
  const bool packed = pack(device.local(src), name, device.local(dst));
  // Android's reply carries 1 or 0 where the others carry a boolean. The data is the destination
  // as the caller wrote it, not the mapped path.
  const Value succ = device.os() == Os::kAndroid ? Value(packed ? 1 : 0) : Value(packed);
  return map({{"succ", succ}, {"data", packed ? dst : concat("cannot zip ", src)}});
}

Value entry_record(Entry opened) {
  if (!opened) return {};
  // Both callbacks share one pointer to the handle, so a close through one is seen by the other,
  // and a read after it gives "read failed" rather than touching a freed entry.
  const auto entry = std::make_shared<Entry>(std::move(opened));
  const Callback read = [entry](int64_t count) -> Values {
    std::optional<std::string> block = read_block(*entry, count);
    if (!block) return {Value(), "read failed"};
    return {std::move(*block)};
  };
  return map({{"read", read}, {"close", Callback([entry] { entry->reset(); })}});
}

// The binding counts entries from 1.
Value archive_record(Archive opened) {
  // The same sharing as for entries: after close, the count is 0 and the other calls give nil.
  const auto archive = std::make_shared<Archive>(std::move(opened));
  const Callback count = [archive] { return *archive ? zip_get_num_entries(archive->get(), 0) : 0; };
  const Callback get_name = [archive](int64_t index, int flags) {
    // Script index 1 is libzip's 0. An index of 0 or less is turned away first, as it would wrap
    // to a huge unsigned number.
    const char* name = *archive && index > 0 ? zip_get_name(archive->get(), index - 1, flags) : nullptr;
    return name != nullptr ? Value(name) : Value();
  };
  const Callback stat = [archive](int64_t index, int flags) {
    zip_stat_t info;
    if (!*archive || index < 1 || zip_stat_index(archive->get(), index - 1, flags, &info) != 0)
      return Value();
    // Sizes are unsigned in libzip; the cap keeps one above INT64_MAX from turning negative as a
    // signed integer.
    return map({{"size", std::min<uint64_t>(info.size, INT64_MAX)}});
  };
  const Callback open = [archive](int64_t index, int flags) {
    return index > 0 ? entry_record(open_entry(*archive, index - 1, flags)) : Value();
  };
  return map({{"get_num_files", count},
              {"get_name", get_name},
              {"stat", stat},
              {"open", open},
              {"close", Callback([archive] { archive->reset(); })}});
}

}  // namespace

void ZipService::install() {
  // Windows has no whole-archive functions; its scripts walk the entries themselves.
  if (host_.os() == Os::kWindows) return install_binding();
  if (host_.os() == Os::kIos) {
    host_.async_function("unzip", [this](Reply reply, std::string_view src, std::string_view dst) {
      reply.json(unzip(host_.device(), src, dst));
    });
    host_.async_function("zip_file", [this](Reply reply, std::string_view src, const std::string& name,
                                            const std::string& dst) {
      reply.json(zip_reply(host_.device(), src, name, dst));
    });
    return;
  }
  host_.sync_command("IS_SUPPORT_HANDLING_FILE_CACHE", [](const Command&) { return map({{"value", true}}); });
  host_.async_command("UNZIP", [this](const Command& command, Reply reply) {
    reply.json(unzip(host_.device(), command.text("src"), command.text("dst")));
  });
  host_.async_command("ZIP_FILE", [this](const Command& command, Reply reply) {
    reply.json(
        zip_reply(host_.device(), command.text("src"), command.text("file_name"), command.text("dst")));
  });
}

void ZipService::install_binding() {
  host_.sync_function(host_names::kZipFlags, [] {
    return map({{"CREATE", ZIP_CREATE},
                {"EXCL", ZIP_EXCL},
                {"CHECKCONS", ZIP_CHECKCONS},
                {"FL_COMPRESSED", ZIP_FL_COMPRESSED},
                {"FL_UNCHANGED", ZIP_FL_UNCHANGED},
                {"FL_NOCASE", ZIP_FL_NOCASE},
                {"FL_NODIR", ZIP_FL_NODIR}});
  });
  // Lets a script combine the flags above, which it receives as plain numbers.
  host_.sync_function(host_names::kZipOr, [](int a, int b) { return a | b; });
  host_.sync_function(host_names::kZipOpen, [this](std::string_view name, int flags) -> Values {
    std::string error;
    Archive archive = open_archive(host_.device().local(name), flags, error);
    if (!archive) return {Value(), error};
    return {archive_record(std::move(archive))};
  });
}

std::string ZipService::archive_of(const std::vector<std::pair<std::string, std::string>>& entries,
                                   bool deflated) {
  // A buffer source that starts empty and grows as the archive is written into it.
  const std::unique_ptr<zip_source_t, decltype(&zip_source_free)> memory(
      zip_source_buffer_create(nullptr, 0, 0, nullptr), zip_source_free);
  zip_source_keep(memory.get());  // The archive takes one reference with it.
  zip_t* archive = zip_open_from_source(memory.get(), ZIP_TRUNCATE, nullptr);
  for (const auto& [name, content] : entries) {
    // The content is not copied, so the entries must outlive the zip_close below.
    add_entry(archive, name, zip_source_buffer(archive, content.data(), content.size(), 0));
    // The last index is the entry just added.
    zip_set_file_compression(archive, zip_get_num_entries(archive, 0) - 1,
                             deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  }
  // The archive is written to memory here, so the size and bytes can be read only afterwards,
  // through the reference kept above.
  zip_close(archive);

  zip_stat_t info;
  if (zip_source_stat(memory.get(), &info) != 0 || zip_source_open(memory.get()) != 0) return "";
  std::string bytes(info.size, '\0');
  zip_source_read(memory.get(), bytes.data(), bytes.size());
  zip_source_close(memory.get());
  return bytes;
}

}  // namespace vuvodez::sandbox
