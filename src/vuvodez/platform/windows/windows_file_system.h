// Files on Windows. Each operation prefers the host's function. Where that is missing StdFile stands in, and
// a failed attempt is repeated once with the path in the ANSI code page.
#pragma once

#include "vuvodez/platform/file_system.h"

namespace vuvodez {

class WindowsFileSystem final : public FileSystem {
 public:
  using FileSystem::FileSystem;

  std::optional<std::string> readfile(std::string_view name, bool from_bundle) override;
  FileResult writefile(std::string_view name, const Value& data, bool append, bool is_b64) override;
  FileResult writefile_fullpath(std::string_view path, const Value& data, bool append, bool is_b64) override;
  bool is_support_handling_file_cache() override;
  Value get_sys_dirs() override;
  void release_bundle_res(std::string_view src, std::string_view dst, Callback cb) override;

  bool process_exists(std::string_view path) override;
  FileResult process_is_directory(std::string_view path) override;
  bool process_make_dirs(std::string_view path) override;
  FileResult process_remove(std::string_view path) override;
  FileResult process_copy(std::string_view src, std::string_view dst, const Value& opts) override;
  FileDigest process_md5(std::string_view path) override;
  Resolved process_resolve(std::string_view path) override;
  FileResult process_rename(std::string_view src, std::string_view dst) override;
  void process_list_directory(std::string_view path, bool recursive, Callback cb) override;
  void process_list_bundle(std::string_view path, bool recursive, Callback cb) override;

  void describe(Exports& exports) override;

 private:
  std::string ask_ext_file_dir() override;
  void send_batch(Batch batch, const Value& request, Callback cb) override;
  void report_statuses(const Value& reply, const Callback& cb) const override;
  FileStatus status_of(std::string_view path, const Value& opts) override;

  // Runs `attempt` on the paths, and after a failure on their ANSI forms.
  template <class Attempt, class... Paths>
  auto with_ansi_retry(Attempt attempt, Paths... paths);

  // The host raises an Error when it cannot write; `write_relative` gives nothing then.
  Value call_writefile(Args args);
  std::optional<Value> write_relative(std::string_view name, const Value& data, bool append);
  FileResult write_through_host(std::string_view path, const Value& data, bool append, bool is_b64);
  FileResult write_directly(std::string_view path, const Value& data, bool append, bool is_b64);
  FileDigest md5_through_host(std::string_view path);
  Value list_one_level(std::string_view path);
};

}  // namespace vuvodez
