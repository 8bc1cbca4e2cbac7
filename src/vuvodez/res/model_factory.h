// The one place where download and resource models are made. Each is built at its first request, kept for the
// life of the Sdk and shared by every caller that names the same type and name. A model's name is its cache
// key: the type, "-", then the name.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "vuvodez/core/module.h"
#include "vuvodez/res/model/http_download_model.h"
#include "vuvodez/res/model/multi_download_model.h"
#include "vuvodez/res/model/res_src/res_source_model.h"

namespace vuvodez {

namespace MODEL_TYPE {
inline constexpr std::string_view HTTP_RES = "HTTP_RES";
inline constexpr std::string_view HTTP_MULTI_DOWNLOAD = "HTTP_MULTI_DOWNLOAD";
inline constexpr std::string_view MIVO_RES_SOURCE = "MIVO_RES_SOURCE";
inline constexpr std::string_view IOS_CLOUD_ODR_RES = "IOS_CLOUD_ODR_RES";
inline constexpr std::string_view ANDROID_CLOUD_CN_OSS = "ANDROID_CLOUD_CN_OSS";
inline constexpr std::string_view INSTALL_PKG = "INSTALL_PKG";
}  // namespace MODEL_TYPE

class ResModelFactory final : public Module {
 public:
  using Module::Module;

  // A source model, or the code and message of a refusal.
  struct SourceModel {
    std::shared_ptr<MivoResSourceModel> model;
    int code = 0;
    std::string message;
  };

  MivoHttpDownloadModel& get_http_res_model(std::string_view name = "default");
  MVHttpMultiModel& get_http_res_multi_model(std::string_view name = "default_multi");
  // Refuses an empty or unusable namespace or res_key. Options count only when the model is built.
  SourceModel get_mivo_res_source_model(const Value& name_space, const Value& res_key,
                                        const Value& options = {});
  // The cloud-play resource models, one each, built at the first request. The on-demand-resource model is
  // null until cloud play provides it.
  MivoResTypeModel* get_ios_cloud_odr_model();
  MivoResTypeModel* get_android_cloud_cn_oss_model();
  MivoResTypeModel* get_install_pkg_model();
  // By type and the type's own arguments, else by complete cache key among the models built; null when none.
  MivoResModelBase* get_model_by_type(const Value& type, Args args);

  void describe(Exports& exports) override;

 private:
  static std::string cache_key(std::string_view type, std::string_view name);
  MivoResModelBase* cached(std::string_view key) const;
  template <class Model>
  MivoResTypeModel* cloud_model(std::string_view type);

  std::map<std::string, std::shared_ptr<MivoResModelBase>, std::less<>> model_cache_;
  // Source models by (namespace, res_key), so that keys joined alike stay apart.
  std::map<std::pair<std::string, std::string>, std::shared_ptr<MivoResSourceModel>> source_models_;
};

}  // namespace vuvodez
