// The base of every download and resource model: storage roots, the model log tag and its gate.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vuvodez/core/callback.h"
#include "vuvodez/core/module.h"
#include "vuvodez/core/sdk.h"
#include "vuvodez/core/value.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

namespace STORAGE_TYPE {
inline constexpr std::string_view INTERNAL_APP_PRIVATE = "internal_app_private";
inline constexpr std::string_view EXTERNAL_APP_PRIVATE = "external_app_private";
// No root: the caller gives full paths.
inline constexpr std::string_view EXTERNAL_OTHER = "external_other";
}  // namespace STORAGE_TYPE

namespace LOCAL_FILE_STATUS {
inline constexpr std::string_view COMPLETE = "complete";
inline constexpr std::string_view INVALID = "invalid";
inline constexpr std::string_view DOWNLOADING = "downloading";
}  // namespace LOCAL_FILE_STATUS

// A gate at level G passes a line of level L when G <= L.
namespace INNER_LOG_LEVEL {
inline constexpr int INFO = 0;
inline constexpr int DEBUG = 1;
inline constexpr int WARN = 2;
inline constexpr int ERROR = 3;
}  // namespace INNER_LOG_LEVEL

// The internal and the external storage root, each found at its first request and kept.
class StorageRoots final : public Module {
 public:
  using Module::Module;

  const std::string& internal_root();
  const std::string& external_root();

 private:
  std::string find_internal_root();

  std::optional<std::string> internal_;
  std::optional<std::string> external_;
};

class MivoResModelBase {
 public:
  explicit MivoResModelBase(Sdk& sdk) : sdk_(sdk) {}
  MivoResModelBase(const MivoResModelBase&) = delete;
  MivoResModelBase& operator=(const MivoResModelBase&) = delete;
  virtual ~MivoResModelBase() = default;

  virtual std::string get_model_name() const { return "mivo_res_model_base"; }
  // Opens the log tag; none in the base.
  virtual std::optional<std::string> get_module_log_prefix() const { return std::nullopt; }
  // The model's own gate; none in the base, so every line passes.
  virtual std::optional<int> get_log_output_level() const { return std::nullopt; }

  // The prefix and "#" when there is one, then "#" and the model name; a model with a tag of its own says so.
  virtual std::string get_module_log_tag() const;
  // Dropped when the model's own gate is above the line's level; rendered only when written.
  template <class... Parts>
  void log_debug(const Parts&... parts) const {
    if (passes(INNER_LOG_LEVEL::DEBUG, LogLevel::kDebug)) sdk_.use<Log>().debug(tag(), parts...);
  }
  template <class... Parts>
  void log_warn(const Parts&... parts) const {
    if (passes(INNER_LOG_LEVEL::WARN, LogLevel::kWarn)) sdk_.use<Log>().warn(tag(), parts...);
  }

  // The root of a storage type, without a trailing separator; none for "external_other" or an unknown type.
  static std::optional<std::string> static_get_storage_path_by_type(Sdk& sdk, std::string_view storage_type);

  // Up to and including the last "/" after one trailing "/" is dropped; a path without "/" answers itself.
  static std::string get_parent_folder(std::string_view path);
  // (head up to and including the last "/", tail); (text, "") without "/"; none, with a warning, for nil.
  static std::optional<std::pair<std::string, std::string>> split_url(Sdk& sdk, const Value& full_url);
  // cb(available internal storage in bytes), or cb() when the host tells none; at once.
  static void get_disk_capcity(Sdk& sdk, Callback cb);
  // Hands the record to the host downloader: {limit_speed, limit_interval, read_buffer_size_bytes,
  // progress_notify_interval}.
  static void update_http_config(Sdk& sdk, const Value& params);

  Sdk& sdk() const { return sdk_; }

 private:
  bool passes(int inner_level, LogLevel level) const;
  std::string_view tag() const;

  Sdk& sdk_;
  mutable std::string tag_;
};

}  // namespace vuvodez
