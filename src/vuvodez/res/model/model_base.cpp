/*
 * Builds the tag and level gate of the models' log lines, and finds the internal and external
 * storage roots that save paths are resolved against. A storage type leads to StorageRoots, which
 * asks the host for its folders at the first request and answers from memory afterwards. The
 * external root falls back to the internal one, so a platform without external files still gets an
 * answer. The remaining functions cut URLs, report free storage and pass settings on to the
 * transport.
 */
#include "vuvodez/res/model/model_base.h"

#include "vuvodez/core/text.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/http_transport.h"
#include "vuvodez/platform/sysinfo.h"

namespace vuvodez {

namespace {
constexpr std::string_view kTag = "mivo_res_model_base";
}  // namespace

// With prefix "res" and model "m" the tag is "res##m"; without a prefix it is "#m".
std::string MivoResModelBase::get_module_log_tag() const {
  const std::optional<std::string> prefix = get_module_log_prefix();
  return (prefix ? *prefix + "#" : std::string()) + "#" + get_model_name();
}

// The text is kept in a member because a view of a local string would dangle. The next call
// rewrites it, so a view must not be held across calls.
std::string_view MivoResModelBase::tag() const {
  tag_ = get_module_log_tag();
  return tag_;
}

// Both gates must let the line through. The model's own is asked first, which spares building the
// tag for a dropped line.
bool MivoResModelBase::passes(int inner_level, LogLevel level) const {
  const std::optional<int> gate = get_log_output_level();
  if (gate && *gate > inner_level) return false;
  return sdk_.use<Log>().passes(level, tag());
}

std::optional<std::string> MivoResModelBase::static_get_storage_path_by_type(Sdk& sdk,
                                                                             std::string_view storage_type) {
  if (storage_type == STORAGE_TYPE::INTERNAL_APP_PRIVATE) return sdk.use<StorageRoots>().internal_root();
  if (storage_type == STORAGE_TYPE::EXTERNAL_APP_PRIVATE) return sdk.use<StorageRoots>().external_root();
  return std::nullopt;
}

// The base's own rule: a path without "/" is its own parent.
std::string MivoResModelBase::get_parent_folder(std::string_view path) {
  // Dropping the slash first makes "/a/b/" and "/a/b" both give "/a/". "a/" gives "a", and "/"
  // gives an empty string.
  if (path.ends_with('/')) path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(0, slash + 1));
}

std::optional<std::pair<std::string, std::string>> MivoResModelBase::split_url(Sdk& sdk,
                                                                               const Value& full_url) {
  if (full_url.is_nil()) {
    sdk.use<Log>().warn(kTag, "split_url failed, url is nil");
    return std::nullopt;
  }
  const std::string text = to_text(full_url);
  const size_t slash = text.rfind('/');
  if (slash == std::string::npos) return std::pair{text, std::string()};
  // The slash stays with the head, so head and tail joined give the text back: "h/a/b.zip" becomes
  // "h/a/" and "b.zip".
  return std::pair{text.substr(0, slash + 1), text.substr(slash + 1)};
}

void MivoResModelBase::get_disk_capcity(Sdk& sdk, Callback cb) {
  sdk.use<Log>().debug(kTag, "[cloud game] request_disk_capacity");
  const Value available = sdk.use<Sysinfo>().storage()["availableInternalStorage"];
  if (available.is_nil()) {
    cb();
    return;
  }
  char mebibytes[64];
  std::snprintf(mebibytes, sizeof mebibytes, "%.2f", to_number(available).number_or(0) / 1024 / 1024);
  sdk.use<Log>().debug(kTag, "[cloud game] get_disk_capacity ", mebibytes);
  // The callback gets the host's value unconverted; only the log line is in mebibytes, where
  // 1572864 bytes read "1.50".
  cb(available);
}

void MivoResModelBase::update_http_config(Sdk& sdk, const Value& params) {
  sdk.use<HttpTransport>().update_with_config(params);
}

std::string StorageRoots::find_internal_root() {
  if (on_ios()) {
    const Value paths = use<HostCalls>().sync_call("sysinfo_paths");
    return MivoResModelBase::get_parent_folder(paths["document_path"].text_or(""));
  }
  const Value dirs = use<FileSystem>().get_sys_dirs();
  if (on_android()) {
    const std::string fallback = "/data/data/" + to_text(use<Sysinfo>().package_name());
    if (!dirs.is_table()) {
      use<Log>().warn(kTag, "static_get_internal_private_root_path not support, use default:", fallback);
    }
    // A table without this entry, or with an empty one, also ends at the fallback, but without the
    // warning.
    const std::string given = dirs["internal_app_root_dir"].text_or("");
    const std::string& root = given.empty() ? fallback : given;
    use<Log>().debug(kTag, "android internal app private root dir:", root);
    return root;
  }
  return dirs["program_private_dir"].text_or("");
}

const std::string& StorageRoots::internal_root() {
  // An empty root counts as found too, so the host is not asked again.
  if (!internal_) {
    internal_ = Path::trim_end_separator(find_internal_root());
    use<Log>().debug(kTag, "internal root:", *internal_);
  }
  return *internal_;
}

const std::string& StorageRoots::external_root() {
  if (!external_) {
    const std::string external_files =
        on_android() ? use<FileSystem>().get_sys_dirs()["external_app_files_dir"].text_or("") : "";
    // The root is the folder above the files directory: "/x/app/files" gives "/x/app".
    external_ = external_files.empty()
                    ? internal_root()
                    : Path::trim_end_separator(MivoResModelBase::get_parent_folder(external_files));
    use<Log>().debug(kTag, "external root:", *external_);
  }
  return *external_;
}

}  // namespace vuvodez
