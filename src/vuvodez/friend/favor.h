// `vuvodez_favor`: the scores of closeness between the role (or account) and other users, from the favour
// service. Queries work only while a role is online; those made before are dropped, not queued, unless no
// role can come online for them (no profile service, or the module outside the chain): those fail.
#pragma once

#include <optional>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class Favor final : public Module {
 public:
  using Module::Module;

  void init();

  // User type "account" or "player". cb(true, list) or cb(false, code, message).
  void get_favors_by_ids(const Value& user_type, const Value& user_ids, Callback cb = {});
  void get_topn_favors(const Value& user_type, const Value& topn, const Value& skip, Callback cb = {});

  void describe(Exports& exports) override;

 private:
  void query(std::string_view name, std::string_view path, const Value& body, Callback cb);
  // What keeps a query from ever being answered, as its failure's message; nothing while a role may come.
  std::optional<std::string_view> missing_component();

  bool inited_ = false;
  bool role_online_ = false;
};

// `cache_adapter`: between a player record and a cache entity {player_info, player_id, update_time}.
Value player_to_cache_entity(const Value& player);
Value cache_entity_to_player(const Value& entity);

}  // namespace vuvodez
