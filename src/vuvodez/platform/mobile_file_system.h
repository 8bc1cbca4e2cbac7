// What the file families of Android and iOS share: everything but the spelling of the host's calls.
#pragma once

#include "vuvodez/platform/file_system.h"

namespace vuvodez {

class MobileFileSystem : public FileSystem {
 public:
  using FileSystem::FileSystem;

  void release_bundle_res(std::string_view src, std::string_view dst, Callback cb) final;
  void zip(std::string_view src, std::optional<std::string_view> file_name, std::string_view dst,
           Callback cb) final;
  void unzip(std::string_view src, std::string_view dst, Callback cb) final;
  void unzip_full_path(std::string_view src, std::string_view dst, Callback cb) final;
  void size(std::string_view path, Callback cb) final;

  FileResult process_rename(std::string_view src, std::string_view dst) final;
  void process_list_directory(std::string_view path, bool recursive, Callback cb) final;
  void process_list_bundle(std::string_view path, bool recursive, Callback cb) final;

  void describe(Exports& exports) override;

 protected:
  // For a host that does not say whether a removal worked.
  FileResult confirm_removal(std::string_view path);

 private:
  // Each answers cb(the host's reply, decoded). Paths are full.
  virtual void send_release(std::string_view src, std::string_view dst, Callback cb) = 0;
  virtual void send_zip(std::string_view src, std::string_view file_name, std::string_view dst,
                        Callback cb) = 0;
  virtual void send_unzip(std::string_view src, std::string_view dst, Callback cb) = 0;
  virtual void send_size(std::string_view path, Callback cb) = 0;
  // Answers cb(the entries).
  virtual void send_list(bool in_bundle, std::string_view path, bool recursive, Callback cb) = 0;

  void list_entries(bool in_bundle, std::string_view path, bool recursive, Callback cb);
  // The files directory, asked afresh, with a trailing "/". Nothing once `cb` was told that the arguments are
  // not sound or that the host names no directory.
  std::optional<std::string> base_for(bool has_arguments, const Callback& cb);
};

}  // namespace vuvodez
