// `vuvodez_log_file`: drives the log files that Android and iOS hosts write. It switches logging on at
// start-up, keeps the current file small, and uploads files. Windows hosts keep no such files: there an
// upload of one file fails, and a batch uploads none.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

// Whole seconds since 1970 as local time, in the form of a strftime pattern.
std::string local_time_text(int64_t seconds, const char* pattern);

class LogFile final : public Module {
 public:
  using Module::Module;

  // Opens the log for debug mode or as the cached remote configuration says. While the log stays open, the
  // current file is checked every two minutes. Only the first call counts.
  void init();

  // The local date, as "2024-01-31".
  std::string today_str() const;
  void flush();
  // Has the host go on in a new file.
  void scroll_file_name();
  // Flushes the current file, and rolls it once it is larger than 2 MiB.
  void check_current_file();

  // Each uploads at most ten files, a second apart, and deletes those that arrived; then
  // cb(true, {suc_count, finish_count}), however many failed.
  void upload_files_with_date(std::string_view date, Callback cb);
  void upload_files_today(Callback cb);
  void upload_all_logs(Callback cb);

  // The steps for one file: cb(true, index) or cb(false, -1, message). Once sent, the log file and its zip
  // are deleted when the zip sent was that log's own, in the log directory; the log stays while it is the
  // file that the host writes, or the host cannot say which that is.
  void compress_log_file(std::string_view file_path, std::string_view file_name, std::optional<int> index,
                         Callback cb);
  void upload_file(const Value& zip_path, std::string_view file_name, std::optional<int> index, Callback cb);
  // Removes a log file and its zip.
  void del_log_file(std::string_view file_name);

  // Sends one raw file to the performance monitor's ingester. `params` is {http_header, form_header}, `opts`
  // {delete_after_upload}. cb(true, {log_file_path, log_file_name}) or cb(false, code, message). What is
  // deleted after the upload is the file sent, only when it lies in the log directory and is not a current
  // file that the host may still be writing.
  void upload_log_to_dorix(const Value& url, const Value& params, const Value& log_file_path,
                           const Value& log_file_name, const Value& opts, Callback cb);

  void describe(Exports& exports) override;

 private:
  void open_log_at_start();
  void arm_check();
  void upload_listed(const Value& listing, const Callback& cb);
  Value upload_ext_params(int index);
  void post_to_ingester(const std::string& url, const Value& params, const std::string& path,
                        const std::string& name, bool delete_after_upload, const Callback& cb);
  // The name of the file at a full path, when it lies in the log directory itself.
  std::optional<std::string> name_in_log_directory(std::string_view path);
  // Removes a log that was sent, and its zip, once the host has named the file it writes now.
  void remove_sent(const std::string& file_name);
  // Removes a log once the host has named the file it writes now, which stays.
  void remove_unless_current(const std::string& file_name);
  // Removes through the storage guard, which keeps the current file.
  void remove_from_log_directory(std::string_view file_name);
  // Tells the storage guard which file the host writes now, when the host names one.
  void keep_current(const Value& current);
  // Keeps `path` from removal until `cb` is answered: each upload road deletes what it has sent, so a file
  // that one road has set out to send stays until that road has sent it.
  Callback kept_until_answered(const std::string& path, Callback cb);

  bool inited_ = false;
  int uploads_ = 0;  // Names each upload to the storage guard.
};

}  // namespace vuvodez
