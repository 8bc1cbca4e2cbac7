/*
 * Hashes bytes for the resource tests and plants a marked folder next to the app-private storage
 * root.
 */
#include "tests/support/res_versions.h"

#include "sandbox/crypto.h"
#include "sandbox/host/disk.h"
#include "vuvodez/core/text.h"
#include "vuvodez/res/model/model_base.h"

namespace vuvodez::test {

std::string md5_hex(std::string_view bytes) { return to_hex(sandbox::md5_digest(bytes)); }

std::string kept_folder_beside_internal_root(Sdk& sdk) {
  const std::string root =
      MivoResModelBase::static_get_storage_path_by_type(sdk, "internal_app_private").value_or("");
  // A root of "/tmp/vuvodez-1/private" gives "/tmp/vuvodez-1/outside_maps". An unknown root gives
  // "/outside_maps", which the name check refuses before anything is written.
  const std::string outside = concat(root.substr(0, root.rfind('/')), "/outside_maps");
  if (!contains_text(outside, "vuvodez-") || !sandbox::disk::write(outside + "/kept.txt", "kept")) return {};
  return outside;
}

}  // namespace vuvodez::test
