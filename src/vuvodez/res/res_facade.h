// `vuvodez_res_facade`: the first-version public resource API. A resource is named by a namespace and a
// res_key. The facade runs the start-up update of the game's resources, forwards the per-resource
// operations to the namespace resources and their dispatcher, and answers the location and storage-root
// queries itself. It keeps no state.
#pragma once

#include <optional>
#include <string>

#include "vuvodez/core/module.h"

namespace vuvodez {

class ResFacade final : public Module {
 public:
  using Module::Module;

  // For a game that has configured the SDK itself; `ext_infos` may carry "bz_product_code".
  void startup_check_update(const Value& current_res_info_arr, const Value& opts, const Value& listeners,
                            const Value& ext_infos);
  void init_startup_res(const Value& product_code, const Value& params, const Value& opts,
                        const Value& listeners);

  // Location queries: (nil, code, message) for empty names; nothing otherwise.
  Values get_res_locations(const Value& name_space);
  Values get_res_location(const Value& name_space, const Value& res_key);
  Values get_game_res_locations();
  Values get_game_res_location(const Value& res_key);

  // The root of a storage type without a trailing "/", or nothing; an absent type is the app's internal one.
  std::optional<std::string> get_storage_path_by_type(const std::optional<std::string>& storage_type);

  void describe(Exports& exports) override;

 private:
  void describe_forwarders(Exports& exports);
  void describe_inert(Exports& exports);
};

}  // namespace vuvodez
