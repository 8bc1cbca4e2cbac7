// Builds the file list of a resource version inside its version directory, and names and removes version
// directories.
#pragma once

#include <string>

#include "vuvodez/core/callback.h"
#include "vuvodez/core/sdk.h"

namespace vuvodez {

class ResSourceAdapter {
 public:
  // TODO(res): the file lists and version directories.
  ResSourceAdapter(Sdk& sdk, std::string model_name, std::string name_space, std::string res_key,
                   const Value& options)
      : sdk_(sdk) {}

 private:
  Sdk& sdk_;
};

}  // namespace vuvodez
