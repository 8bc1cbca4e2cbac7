/*
 * Starts the SDK and then plays the game's part in entering with a role. start() subscribes to the
 * initialisation result, registers vendors and listeners, and initialises at once, except on iOS,
 * where the configuration centre's answer comes first and may change the product. Once
 * authentication succeeds, the auth listener creates a player and logs it in through the emulation
 * modules, if they are present, and reports it to the gateway. The steps are chained through
 * callbacks, each running only if the one before succeeded.
 */
#include "vuvodez/cloud_game/cloud_sdk_init.h"

#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/server_lists.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_sdk_init#";
constexpr std::string_view kCloudNamespace = "mivo_cloud_game";
constexpr std::string_view kDefaultServer = "10001";
constexpr std::string_view kDefaultPlayerName = "role1";
// The game-server emulation that a test build carries; no release build has it.
constexpr std::string_view kAnalog = "sdk_test.analog";
constexpr std::string_view kDemoAnalog = "demo.sdk_test.analog";

}  // namespace

void CloudSdkInit::start(Callback init_sdk_cb, Args further) {
  // Called without further arguments, the role is "role1" on server "10001".
  const Value game_server = further[1].or_if_nil(kDefaultServer);
  const Value player_name = further[2].or_if_nil(kDefaultPlayerName);
  Topics& topics = use<Topics>();
  // Subscribed before anything is initialised, so the result cannot be missed. The returned
  // handler is kept so that the iOS path can withdraw exactly this subscription.
  const Callback inited = topics.subscribe_once(topic::quarvel::INITED,
                                                [init_sdk_cb](Args result) { init_sdk_cb.apply(result); });
  Init& chain = use<Init>();
  chain.quarvel(vendors(), listeners(game_server, player_name)).tesh();
  if (!on_ios()) return chain.init();
  use<Config>().set_config(config_key::APP_VERSION_UPDATE_CHECK, true);
  // Initialisation is not started here but in the answer's callback, because the product has to be
  // settled before init() runs.
  check_review_and_init(init_sdk_cb, inited);
}

void CloudSdkInit::check_review_and_init(Callback init_sdk_cb, Callback inited_handler) {
  use<ConfigCenter>().get_configs_in_whitelist(
      {std::string(kCloudNamespace)}, [this, init_sdk_cb, inited_handler](Args answer) {
        if (!answer[0].truthy()) {
          // This start-up has its answer; a later one's result must reach only its own callback.
          use<Topics>().unsubscribe(topic::quarvel::INITED, inited_handler);
          init_sdk_cb(false, answer[1], answer[2]);
          return;
        }
        const Value record = use<ConfigCenter>().get_config(kCloudNamespace);
        // Each level is checked before the flag is read. Without a usable record, or with a flag
        // that is not true, start-up goes on with the product already configured.
        if (record.is_table() && !record.empty() && record["config"].is_table() &&
            record["config"]["cloud_sdk_config"]["is_apple_review"].is_true()) {
          switch_to_review_product();
        }
        // Runs after the switch, so a review build initialises with the review product. It also
        // runs when the switch found no product code.
        use<Init>().init();
      });
}

// Moves the configuration centre, the configuration and the cloud game id to the review product
// together. The early return comes before the first of them, so a missing code changes none.
void CloudSdkInit::switch_to_review_product() {
  CloudConfig& config = use<CloudConfig>();
  const Value product = config.ProductIdAppleReview;
  // An empty code is none: the configuration store would take it and address every service without one.
  if (!product.has_text())
    return use<Log>().warn(kTag, "under review, but no review product code is configured");
  use<ConfigCenter>().delete_with_new_product(product);
  use<Config>().autoconfig("", product);
  config.CloudGameId = config.CloudGameIdAppleReview;
}

Value CloudSdkInit::vendors() const {
  return map(
      {{"KESGAMES", map()},
       {"JF", map({{"white_privacy_fields", list({"imei", "brand", "model", "mac", "country", "lang",
                                                  "ramSize", "availRamSize", "hwf", "fr", "cpu"})}})}});
}

// The server and player name are captured by value, because the listeners run long after start()
// has returned.
Value CloudSdkInit::listeners(const Value& game_server, const Value& player_name) {
  return map(
      {{"auth_listener", Callback([this, game_server, player_name](bool succ, const Value& game_token) {
          if (!succ) return use<Log>().warn(kTag, "auth failed");
          on_auth(game_token, game_server, player_name);
        })},
       {"acquire_listener", Callback([this](bool succ, const Value& token_or_code) {
          // The second value is the token on success and the error code on failure, so it may be
          // used as a token only past this check.
          if (!succ) return use<Log>().warn(kTag, "acquire failed: ", token_or_code);
          use<ServerLists>().get_players(
              token_or_code, [this](Args players) { use<Log>().debug(kTag, "players: ", players[0]); });
        })},
       {"pay_listener", Callback([this](Args result) { use<Log>().debug(kTag, "pay: ", result[0]); })},
       {"logout_listener", Callback([this] { use<Log>().debug(kTag, "logout"); })},
       {"exit_listener", Callback([this](Args result) { use<Log>().debug(kTag, "exit: ", result[0]); })}});
}

void CloudSdkInit::on_auth(const Value& game_token, const Value& game_server, const Value& player_name) {
  Catalog& catalog = sdk().catalog();
  ExportTable* analog = catalog.find(kAnalog);
  ExportTable* demo = catalog.find(kDemoAnalog);
  // Both modules are needed, one to create the player and the other to log it in. Lacking either,
  // no role is created and the gateway hears of no player.
  if (!analog || !demo) return use<Log>().info(kTag, "no game-server emulation to create the role");
  // The emulation gets the token before it is asked for a player.
  analog->function("init")(game_token);
  analog->function("create_player")(
      game_server, player_name, [this, demo, game_server, player_name](bool created, const Value& player_id) {
        if (!created) return use<Log>().warn(kTag, "create_player failed");
        demo->function("login")(player_id, [this, game_server, player_name, player_id](bool logged_in) {
          if (!logged_in) return use<Log>().warn(kTag, "login failed");
          // Reported only after the login succeeded, with the id that create_player returned.
          use<Gateway>().set_player_info(
              map({{"player_id", player_id}, {"player_name", player_name}, {"server_id", game_server}}),
              "enterGame", {});
        });
      });
}

}  // namespace vuvodez
