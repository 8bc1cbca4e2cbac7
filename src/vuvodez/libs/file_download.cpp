#include "vuvodez/libs/file_download.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/libs/md5.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/platform/file_system.h"

namespace vuvodez {
namespace {

void refuse(const Callback& cb, std::string_view message) { cb(false, 0, message); }

}  // namespace

void FileDownload::download_file(const Value& url, const Value& options, const Value& cb) {
  const Callback done = cb.callback();
  if (!done) return;
  if (!url.is_text()) return refuse(done, "url invalid");
  const std::string& address = url.text();
  if (!address.starts_with("http://") && !address.starts_with("https://"))
    return refuse(done, "not http protocol");

  const std::string name = address.substr(address.rfind('/') + 1);
  if (!Path::is_plain_name(name)) return refuse(done, "url invalid");
  const std::string directory = use<FileSystem>().get_ext_file_dir();
  if (directory.empty()) return refuse(done, "download fail");

  const std::string path = concat(directory, '/', name);
  const bool with_data = options["loadBinData"].is_true() && !options["isNativeCall"].is_true();
  use<HttpClient>().get(address, map({{"file", path}}), [this, path, with_data, done](const Value& response) {
    const Value content =
        response["status"] == 200 ? Value(use<FileSystem>().readfile_fullpath(path)) : Value();
    if (content.is_nil()) return refuse(done, "download fail");
    done(true, map({{"fileLocalPath", path},
                    {"md5", use<Md5>().sumhexa(content.text())},
                    {"fileData", with_data ? content : Value()}}));
  });
}

void FileDownload::describe(Exports& exports) {
  exports.function("download_file", &FileDownload::download_file);
}

}  // namespace vuvodez
