// Files on Android: host commands, and StdFile for writing, renaming, testing and hashing.
#pragma once

#include "vuvodez/platform/mobile_file_system.h"

namespace vuvodez {

class AndroidFileSystem final : public MobileFileSystem {
 public:
  using MobileFileSystem::MobileFileSystem;

  std::optional<std::string> readfile(std::string_view name, bool from_bundle) override;
  FileResult writefile(std::string_view name, const Value& data, bool append, bool is_b64) override;
  FileResult writefile_fullpath(std::string_view path, const Value& data, bool append, bool is_b64) override;
  bool is_support_handling_file_cache() override;
  FileDigest file_md5(std::string_view path) override;
  Value get_sys_dirs() override;

  bool process_exists(std::string_view path) override;
  FileResult process_is_directory(std::string_view path) override;
  bool process_make_dirs(std::string_view path) override;
  FileResult process_remove(std::string_view path) override;
  FileResult process_copy(std::string_view src, std::string_view dst, const Value& opts) override;
  FileDigest process_md5(std::string_view path) override;
  Resolved process_resolve(std::string_view path) override;

  void describe(Exports& exports) override;

 private:
  std::string ask_ext_file_dir() override;
  void send_batch(Batch batch, const Value& request, Callback cb) override;
  void report_statuses(const Value& reply, const Callback& cb) const override;
  void send_release(std::string_view src, std::string_view dst, Callback cb) override;
  void send_zip(std::string_view src, std::string_view file_name, std::string_view dst, Callback cb) override;
  void send_unzip(std::string_view src, std::string_view dst, Callback cb) override;
  void send_size(std::string_view path, Callback cb) override;
  void send_list(bool in_bundle, std::string_view path, bool recursive, Callback cb) override;
};

}  // namespace vuvodez
