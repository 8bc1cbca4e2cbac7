#include "vuvodez/res/model/model_base.h"

namespace vuvodez {

std::string MivoResModelBase::get_module_log_tag() const {
  const std::optional<std::string> prefix = get_module_log_prefix();
  return (prefix ? *prefix + "#" : std::string()) + "#" + get_model_name();
}

std::string_view MivoResModelBase::tag() const {
  tag_ = get_module_log_tag();
  return tag_;
}

bool MivoResModelBase::passes(int inner_level, LogLevel level) const {
  const std::optional<int> gate = get_log_output_level();
  if (gate && *gate > inner_level) return false;
  return sdk_.use<Log>().passes(level, tag());
}

std::optional<std::string> MivoResModelBase::static_get_storage_path_by_type(Sdk& sdk,
                                                                             std::string_view storage_type) {
  return std::nullopt;  // TODO(res): the storage roots of each OS.
}

}  // namespace vuvodez
