// `vuvodez_res_download`: one file from a URL to a full path in one GET, into a temporary file that is
// renamed on success. Requests for a destination that is downloading join its transfer; a destination that
// exists is answered at once.
#pragma once

#include <map>
#include <string>

#include "vuvodez/core/module.h"
#include "vuvodez/core/waiters.h"

namespace vuvodez {

class ResDownload final : public Module {
 public:
  using Module::Module;

  // request {url, dest, key, checksum, timeout, force_update}. callback(true) when dest exists, (true, 200,
  // nil) after a transfer, or (false, status, "download failed"), exactly once.
  void download(const Value& request, Callback callback);
  // Keeps nothing and calls nothing.
  void register_download_state_listener(Args) {}

  void describe(Exports& exports) override;

 private:
  void stat(const Value& key, const Value& type);

  std::map<std::string, Waiters, std::less<>> downloading_files_;
};

}  // namespace vuvodez
