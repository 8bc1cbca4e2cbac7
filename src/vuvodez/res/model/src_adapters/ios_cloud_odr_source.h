// `ios_cloud_odr_source`: the on-demand-resource tags of the cloud configuration as a resource source. It
// answers at once: the tag list and the total size come from the configuration, not from a server.
#pragma once

#include "vuvodez/core/callback.h"
#include "vuvodez/core/sdk.h"
#include "vuvodez/res/model/res_src/res_source_adapter.h"

namespace vuvodez {

class IosCloudOdrSource final : public ResSourceAdapter {
 public:
  explicit IosCloudOdrSource(Sdk& sdk) : sdk_(sdk) {}
  using ResSourceAdapter::check_res_update;
  using ResSourceAdapter::check_update_file_list;
  using ResSourceAdapter::mark_update_res_invalid;

  // cb(true, update record) or cb(false, CLOUD_CONFIG_DOWNLOAD_URL_INVALID, "_down_file_url_empty error").
  void check_res_update(Callback cb);
  // cb(true, tag list, update record), or the update check's failure.
  void check_update_file_list(Callback cb);
  void mark_update_res_invalid();

  // The live update record {check_update_result, total_size}.
  const Value& res_update_info() const { return res_update_info_; }

 private:
  Sdk& sdk_;
  Value res_update_info_ = map({{"check_update_result", false}, {"total_size", 0}});
  Value res_tag_list_;
};

}  // namespace vuvodez
