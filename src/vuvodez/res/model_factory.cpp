/*
 * Builds models on demand and keeps them in a map by a text key, so that a repeated request gets
 * the same object. The typed getters form the key, look it up, and create and store the model when
 * none is found. Source models have a second map by namespace and res_key, which decides their
 * identity; the text key serves lookups by name. get_model_by_type sends a request by type to the
 * getters and falls back to the text key.
 */
#include "vuvodez/res/model_factory.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/res/model/local_res_store.h"
#include "vuvodez/res/model/res_src/android_cloud_cn_oss_model.h"
#include "vuvodez/res/model/res_src/ios_cloud_odr_model.h"
#include "vuvodez/res/model/res_src/mivo_install_pkg_model.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

namespace {
constexpr std::string_view kTag = "mivo_res_model_manager";
}  // namespace

// An empty name becomes "default": type "HTTP_RES" without a name gives "HTTP_RES-default". An
// empty type is refused, as the part before the first "-" tells which class the stored model has.
std::string ResModelFactory::cache_key(std::string_view type, std::string_view name) {
  require(!type.empty(), "model_type should not be nil");
  return std::string(type) + "-" + std::string(name.empty() ? "default" : name);
}

// The pointer is borrowed: the cache keeps ownership, and null means that no model has been built
// under this key.
MivoResModelBase* ResModelFactory::cached(std::string_view key) const {
  const auto found = model_cache_.find(key);
  return found == model_cache_.end() ? nullptr : found->second.get();
}

MivoHttpDownloadModel& ResModelFactory::get_http_res_model(std::string_view name) {
  const std::string key = cache_key(MODEL_TYPE::HTTP_RES, name);
  MivoResModelBase* model = cached(key);
  if (!model)
    model = model_cache_.emplace(key, MivoHttpDownloadModel::create(sdk(), key)).first->second.get();
  use<Log>().debug(kTag, "get_http_res_model, name: ", name, ", key: ", key);
  // The cast relies on the key: entries that begin with this type are stored by this getter alone,
  // so the object has this class.
  return static_cast<MivoHttpDownloadModel&>(*model);
}

MVHttpMultiModel& ResModelFactory::get_http_res_multi_model(std::string_view name) {
  // An empty name is replaced before cache_key sees it, which gives
  // "HTTP_MULTI_DOWNLOAD-default_multi" rather than the plain "default".
  const std::string key = cache_key(MODEL_TYPE::HTTP_MULTI_DOWNLOAD, name.empty() ? "default_multi" : name);
  MivoResModelBase* model = cached(key);
  if (!model) model = model_cache_.emplace(key, MVHttpMultiModel::create(sdk(), key)).first->second.get();
  use<Log>().debug(kTag, "get_http_res_multi_model, name: ", name, ", key: ", key);
  return static_cast<MVHttpMultiModel&>(*model);
}

ResModelFactory::SourceModel ResModelFactory::get_mivo_res_source_model(const Value& name_space,
                                                                        const Value& res_key,
                                                                        const Value& options) {
  if (!LocalResStore::is_valid_value_name(name_space) || !LocalResStore::is_valid_value_name(res_key)) {
    return {nullptr, BASE_API_COMMON_ERROR::CODE_INVALID_PARAMETER, "namespace or res_key invalid"};
  }
  // The pair is the identity, because the joined text can coincide: ("a_b", "c") and ("a", "b_c")
  // both give "MIVO_RES_SOURCE-a_b_c".
  std::pair<std::string, std::string> pair{to_text(name_space), to_text(res_key)};
  const std::string key = cache_key(MODEL_TYPE::MIVO_RES_SOURCE, pair.first + "_" + pair.second);
  use<Log>().debug(kTag, "get_mivo_res_source_model, key: ", key);
  // A known pair returns its model at once, and the options of this call are not looked at.
  if (const auto found = source_models_.find(pair); found != source_models_.end()) return {found->second};
  std::shared_ptr<MivoResSourceModel> model =
      MivoResSourceModel::create(sdk(), key, pair.first, pair.second, options);
  // The pair is moved from here, so the model must be created from its two texts before this line.
  source_models_.emplace(std::move(pair), model);
  model_cache_.emplace(key, model);  // The first model of a name answers lookups by that name.
  return {model};
}

MivoResTypeModel* ResModelFactory::get_ios_cloud_odr_model() {
  const std::string key = cache_key(MODEL_TYPE::IOS_CLOUD_ODR_RES, "default");
  MivoResModelBase* model = cached(key);
  if (!model) model = model_cache_.emplace(key, MivoOdrResModel::create(sdk(), key)).first->second.get();
  use<Log>().debug(kTag, "cloud model, key: ", key);
  return static_cast<MivoOdrResModel*>(model);
}

// Model needs a constructor taking the Sdk and the key, and each type must always be used with the
// same Model, since the cast below trusts the key.
template <class Model>
MivoResTypeModel* ResModelFactory::cloud_model(std::string_view type) {
  const std::string key = cache_key(type, "default");
  MivoResModelBase* model = cached(key);
  if (!model) model = model_cache_.emplace(key, std::make_shared<Model>(sdk(), key)).first->second.get();
  use<Log>().debug(kTag, "cloud model, key: ", key);
  return static_cast<Model*>(model);
}

MivoResTypeModel* ResModelFactory::get_android_cloud_cn_oss_model() {
  return cloud_model<MivoAnCloudCNResSourceModel>(MODEL_TYPE::ANDROID_CLOUD_CN_OSS);
}

MivoResTypeModel* ResModelFactory::get_install_pkg_model() {
  return cloud_model<MivoInstallPkgSourceModel>(MODEL_TYPE::INSTALL_PKG);
}

MivoResModelBase* ResModelFactory::get_model_by_type(const Value& type, Args args) {
  const Value first = args.size() > 0 ? args[0] : Value();
  MivoResModelBase* model = nullptr;
  // Only a text counts as a name for the download models; another kind of value leads to their
  // default model. The source model gets the raw value and checks it itself.
  const std::string_view name = first.has_text() ? first.text() : std::string_view();
  if (type == MODEL_TYPE::HTTP_RES) {
    model = &get_http_res_model(name);
  } else if (type == MODEL_TYPE::HTTP_MULTI_DOWNLOAD) {
    model = &get_http_res_multi_model(name);
  } else if (type == MODEL_TYPE::MIVO_RES_SOURCE) {
    model = get_mivo_res_source_model(first, args.size() > 1 ? args[1] : Value()).model.get();
  } else if (type == MODEL_TYPE::IOS_CLOUD_ODR_RES) {
    model = get_ios_cloud_odr_model();
  } else if (type == MODEL_TYPE::ANDROID_CLOUD_CN_OSS) {
    model = get_android_cloud_cn_oss_model();
  }
  if (model) return model;
  // Reached for a type without a branch above or a refused source model. The first argument is
  // then read as a whole key, such as "HTTP_RES-default", and nothing is built.
  return first.has_text() ? cached(first.text()) : nullptr;
}

// The models themselves stay on this side of the bridge; their kinds are named.
void ResModelFactory::describe(Exports& exports) {
  namespace T = MODEL_TYPE;
  exports.constant("MODEL_TYPE", map({{T::HTTP_RES, T::HTTP_RES},
                                      {T::HTTP_MULTI_DOWNLOAD, T::HTTP_MULTI_DOWNLOAD},
                                      {T::MIVO_RES_SOURCE, T::MIVO_RES_SOURCE},
                                      {T::IOS_CLOUD_ODR_RES, T::IOS_CLOUD_ODR_RES},
                                      {T::ANDROID_CLOUD_CN_OSS, T::ANDROID_CLOUD_CN_OSS},
                                      {T::INSTALL_PKG, T::INSTALL_PKG}}));
}

}  // namespace vuvodez
