#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/versions.h"

// The build names the commit when the sources lie in a repository.
#ifndef VUVODEZ_COMMIT
#define VUVODEZ_COMMIT "0000000000000000000000000000000000000000"
#endif

namespace vuvodez {

void describe_gitinfo(Sdk& sdk, Exports& exports) {
  exports.constant("current_hash", VUVODEZ_COMMIT);
  exports.constant("current_branch", "patch/2.23.37.1");
  exports.constant("dorix_hash", VUVODEZ_COMMIT);  // The monitoring package lives in the same tree.
  exports.constant("dorix_branch", "master");
  exports.constant("dorix_version", "v1.2.8");
}

}  // namespace vuvodez
