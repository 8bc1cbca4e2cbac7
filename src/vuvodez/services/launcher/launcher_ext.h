// `vuvodez_launcher_ext`: what a server-select screen needs. It proposes one server (the account's last,
// else a recommended one, else any, the last two among the least crowded and least loaded), and lists every
// server with its live values, its recommendation and the account's roles. The proposal stays the same until
// the account logs out.
//
// Callbacks may be absent; they get cb(true, result) or cb(false, code, message).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

namespace SOURCE_TYPE {
inline constexpr std::string_view LAST_LOGIN = "last_login";
inline constexpr std::string_view RECOMMEND = "recommend";
inline constexpr std::string_view RANDOM = "random";
inline constexpr std::string_view PIPELINE = "pipeline";
}  // namespace SOURCE_TYPE

class LauncherExt final : public Module {
 public:
  using Module::Module;

  // params {source_type, and the server-list filters}; source_type is taken out of the caller's table.
  // cb(true, the server, with source_type and recommend_data_info). An unknown source is an Error.
  void get_my_server_info(const Value& params, Callback cb);
  // cb(true, {players_list, server_list}).
  void get_server_info_list(const Value& params, Callback cb);
  // Forgets the proposal; the recommended ids stay.
  void reset_last_server_data();
  // Roles with the latest login first.
  static void sort_player_list(const Value& players);
  // The least crowded first; the first half of them by load.
  static void sort_server_info_list(const Value& servers);

  void describe(Exports& exports) override;

 private:
  using Done = std::function<void(Args answer)>;
  struct Pick {
    std::optional<std::string> server_id;  // None when the server had none.
    std::string source;
    bool recommended = false;
  };

  // `account` is taken when the proposal starts: a choice that completes after a logout is not remembered.
  void run_source(std::string_view source, const Value& params, Generation::Mark account, Done done);
  void fetch_servers(const Value& params, const Value& ids, Done done);
  void recommended_ids(Done done);
  void last_login_server(Done done);
  void remembered(const Value& params, Done done);
  void last_login(const Value& params, Generation::Mark account, Done done);
  void recommend(const Value& params, Generation::Mark account, Done done);
  void random(const Value& params, Generation::Mark account, Done done);
  Value pick_among(const Value& servers);
  void propose(const Value& server, std::string_view source, Generation::Mark account, Done done);

  std::optional<Pick> pick_;
  Generation accounts_;
  Value recommended_ids_;
};

}  // namespace vuvodez
