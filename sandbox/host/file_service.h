// The host's file functions in all three dialects, on real files below the data folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "sandbox/host/file_operations.h"
#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class FileService final : public HostService {
 public:
  // How much a host of some age can do with files.
  enum class Profile {
    kBatch,   // Everything; the default.
    kSingle,  // No batches, no directory test and no full listing.
    kBare,    // Nor can it make directories. A PC keeps only its reader, writer and `listdir`.
  };

  using HostService::HostService;
  void install() override;

  // The app's files directory. It exists from the start.
  std::string files_dir() const;

  // Takes away what an older host lacks. Call it before the app starts.
  void limit_to(Profile profile);

 private:
  std::filesystem::path local(std::string_view path) const { return host_.device().local(path); }
  std::string folder(std::string_view name) const;
  // Each counts as a change to files, and does what a kill leaves of it.
  FileOperations operations() const;
  bool write(const std::filesystem::path& path, std::string_view bytes, bool append) const;
  bool make_dirs(const std::filesystem::path& path) const;
  std::string program_dir() const;

  void install_android();
  void install_ios();
  void install_windows();
  void install_windows_reads();
  void install_batches();
};

}  // namespace vuvodez::sandbox
