#include "vuvodez/vendors/package_meta_file.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/error.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/json.h"
#include "vuvodez/platform/file_stream.h"
#include "vuvodez/platform/std_file.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_uni_sdk#";
constexpr std::string_view kUnread = "Read sdkconfig.json fail!!!";

struct Source {
  std::string path;
  std::string text;
};

Source read_packaged(Sdk& sdk, const std::string& path) {
  return {path, sdk.host().call("lread", path).first().text()};
}

Source read_whole(const std::string& path, FileStream& file) {
  return {path, file.read(static_cast<size_t>(std::max<int64_t>(file.size(), 0)))};
}

Source read_custom_path(Sdk& sdk, const std::string& path) {
  Log& log = sdk.use<Log>();
  log.debug(kTag, "has custom sdkconfig_path: ", path);
  FileStream file(path, FileStream::Mode::kRead);
  if (file) return read_whole(path, file);

  const std::optional<std::string> ansi_path = sdk.use<StdFile>().ansi_path(path);
  if (!ansi_path) {
    log.debug(kTag, "open sdkconfig.json fail: ", file.error());
    return {path, ""};
  }
  FileStream converted(*ansi_path, FileStream::Mode::kRead);
  if (converted) return read_whole(path, converted);
  log.warn(kTag, "utf8_to_acp method to open sdkconfig.json fail: ", converted.error());
  return read_packaged(sdk, path);
}

Source read_source(Sdk& sdk) {
  if (sdk.os() == Os::kAndroid) return read_packaged(sdk, "zuvoze/sdkconfig.json");
  if (sdk.os() == Os::kIos) return read_packaged(sdk, "vuvodez/sdkconfig.json");
  const Value custom_path = sdk.host().call("get_sdkconfig_path").first();
  if (custom_path.has_text()) return read_custom_path(sdk, custom_path.text());
  return read_packaged(sdk, "sdkconfig.json");
}

std::string sdk_names(const Value& meta) {
  std::vector<std::string> names;
  for (const Value& entry : meta["sdks"].items()) names.push_back(entry["name"].text());
  return join(names, ", ");
}

}  // namespace

Value read_package_meta(Sdk& sdk) {
  const Source source = read_source(sdk);
  require(!source.text.empty(), kUnread);

  const Value meta = json::decode(source.text);
  Log& log = sdk.use<Log>();
  // The text itself holds the keys of outside SDKs.
  log.debug(kTag, "read ", source.path, ", ", source.text.size(),
            " bytes, sdks: ", [&] { return sdk_names(meta); });
  // A package whose file holds no record would go on without its game, channel and SDKs, and fail only later,
  // where nothing tells why: it fails here, as one without the file does. An empty list is the empty record.
  if (!meta.is_map() && !(meta.is_list() && meta.empty())) {
    log.plain("[error]!!!!!!!!!!!!Read sdkconfig.json fail!!!, pls check sdkconfig.json first!!!!!!!!!!!!");
    fail(kUnread);
  }
  if (sdk.os() == Os::kIos) alias_meta_data(meta["sdks"]);
  return meta;
}

void alias_meta_data(const Value& sdk_entries) {
  for (const Value& entry : sdk_entries.items()) {
    if (entry["meta_data"].truthy()) entry.set("meta", entry["meta_data"]);
  }
}

}  // namespace vuvodez
