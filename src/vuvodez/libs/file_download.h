// `vuvodez_file`: fetches one file into the app's file directory, under the last segment of its URL.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class FileDownload final : public Module {
 public:
  using Module::Module;

  // cb(true, {fileLocalPath, md5, fileData}) or cb(false, 0, message); nothing happens without a callback.
  // `fileData` comes only with the option `loadBinData`, and never with `isNativeCall`.
  void download_file(const Value& url, const Value& options, const Value& cb);

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
