/*
 * The part of a cloud-play backend that its variants share: choosing the variant, initialising it,
 * fetching two configurations, running the stream and sending messages. CloudApis creates one
 * CloudApi on first use, so the exported functions work on the same state. Overlapping requests of
 * one kind park their callbacks in a waiter list and share a single operation and its answer.
 * init() belongs first: it reads the overseas flag that post() obeys and, on one road, opens the
 * channel that send_msg() can use. Variants override the underscore methods that throw here.
 */
#include "vuvodez/cloud_game/cloud_api.h"

#include <cmath>

#include "vuvodez/account/user_center/protocol.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_manager.h"
#include "vuvodez/cloud_game/cloud_message/channel_adapter.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/kes_cloud_game_api.h"
#include "vuvodez/cloud_game/kesgame_cloud_game_api.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/key_store.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_meta.h"
#include "vuvodez/vendors/cloud_game/cloud_game.h"
#include "vuvodez/vendors/device_id/device_id.h"
#include "vuvodez/vendors/home/qk_protocol.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_game#base_cloud_game_api";
constexpr int kAlreadyRunning = 20002;
// The static configuration lives under one of these two names; the test one is used when
// get_cloud_env() gives DEBUG.
constexpr std::string_view kStaticNamespace = "mivo_cloud_game";
constexpr std::string_view kStaticTestNamespace = "mivo_cloud_game_test";

// The overseas name of a service; none for the game-platform lock.
std::optional<std::string_view> overseas_name(std::string_view service) {
  // The one service that changes its name: KES_CLOUD_RES_LOCK is posted as CLOUD_RES_LOCK. A
  // request for CLOUD_RES_LOCK itself gets no name, and post() turns it down.
  if (service == CLOUD_SERVICE::KES_CLOUD_RES_LOCK) return CLOUD_SERVICE::CLOUD_RES_LOCK;
  if (service == CLOUD_SERVICE::CLOUD_CONFIG) return CLOUD_SERVICE::CLOUD_CONFIG;
  return std::nullopt;
}

}  // namespace

// Chooses the variant from the package record. The first SDK entry with an ability equal to the
// cloud vendor's name supplies the name to compare; with no such entry, or no readable record, the
// name stays nil.
std::unique_ptr<CloudApi> CloudApi::create(Sdk& sdk) {
  Value name, sdks;
  try {
    sdks = sdk.use<PackageMeta>().record()["sdks"];
  } catch (const Error&) {
    // An unreadable package names no cloud SDK.
  }
  for (const Value& entry : sdks.items()) {
    bool offers_cloud_play = false;
    for (const Value& ability : entry["ability"].items()) offers_cloud_play |= ability == kCloudVendorName;
    if (!offers_cloud_play) continue;
    name = entry["name"];  // The first such entry decides, also when it names no SDK.
    break;
  }
  // Only this exact name selects KesCloudGameApi. A nil, unknown or different name ends at the
  // Kesgame variant, so creation always yields an object.
  if (name == CLOUD_SDK_NAMES::KESYUN_CLOUD_GAME) return std::make_unique<KesCloudGameApi>(sdk);
  return std::make_unique<KesgameCloudGameApi>(sdk);
}

// Failure bodies come as a table or as the bare message. A table gives its "msg", or an empty text
// if it has none; anything else is returned unchanged.
Value CloudApi::message_of(const Value& body) { return body.is_table() ? body["msg"].or_if_nil("") : body; }

Value CloudApi::meta(std::string_view key) { return use<CloudConfig>().get_cloud_meta_config()[key]; }

Value CloudApi::get_cloud_mode() {
  // A mode is kept from the first time one is found. A nil answer is not kept, so a call made
  // before the configuration names a mode does no lasting harm and the next one asks again.
  if (!cloud_mode_) {
    const Value mode = meta(CONFIG_KEYS::CLOUD_GAME_MODE);
    if (mode.is_nil()) return {};
    cloud_mode_ = to_text(mode);
  }
  return *cloud_mode_;
}

void CloudApi::set_server_skip_time_before_restrict_check_sec(const Value& seconds) {
  // A value that is not a number, or is infinite or NaN, becomes 0, so later comparisons work on a
  // finite figure. A negative one is kept.
  const double figure = seconds.number_or(0);
  skip_time_ = std::isfinite(figure) ? figure : 0;
}

void CloudApi::read_env() {
  // Read once and then fixed, fallback included: if the configuration names no environment at the
  // first call, PRODUCT stays for the life of this object.
  if (!raw_cloud_env_) raw_cloud_env_ = to_text(meta(CONFIG_KEYS::CLOUD_ENV).or_if_nil(CLOUD_ENV::PRODUCT));
}

// The environment for choosing configurations. Names that match neither test nor pre-release count
// as release.
std::string CloudApi::get_cloud_env() {
  read_env();
  if (*raw_cloud_env_ == "test" || *raw_cloud_env_ == "test_demo") return std::string(CLOUD_API_ENV::DEBUG);
  if (*raw_cloud_env_ == CLOUD_ENV::PRE_RELEASE) return std::string(CLOUD_API_ENV::PRE_RELEASE);
  return std::string(CLOUD_API_ENV::RELEASE);
}

// The environment for posting. It differs from get_cloud_env for "test_demo": that method gives
// DEBUG and this one RELEASE, so a demo reads the test configuration but posts to the release
// environment.
std::string CloudApi::get_sdk_server_env() {
  read_env();
  if (*raw_cloud_env_ == "test") return std::string(CLOUD_API_ENV::DEBUG);
  if (*raw_cloud_env_ == CLOUD_ENV::PRE_RELEASE) return std::string(CLOUD_API_ENV::PRE_RELEASE);
  return std::string(CLOUD_API_ENV::RELEASE);
}

// --- Posting ---

void CloudApi::request_cloud_service(std::string_view service, const Value& given, Callback cb) {
  const Value params = given.is_table() ? given : map();
  // A caller that already has the value skips the token request and posts at once; otherwise the
  // post waits for DeviceId.
  if (params["ulto"].has_text()) {
    post(service, params, std::move(cb));
    return;
  }
  // The service name is copied into a string because the view may no longer be valid when the
  // token arrives.
  use<DeviceId>().get_token([this, service = std::string(service), params, cb](const Value& token) {
    params.set("ulto", token);
    post(service, params, cb);
  });
}

// Sends the request through UserCenterProtocol overseas and through QkProtocol elsewhere. Both get
// the same wrapped callback, so logging and the relink statistic do not depend on the road.
void CloudApi::post(std::string_view service, const Value& params, Callback cb) {
  Callback answer = [this, cb, service = std::string(service)](Args results) {
    if (!results[0].truthy()) {
      use<Log>().warn(kTag, service, " failed, code:", results[1], ", msg:", results[2]);
    }
    cb.apply(results);
    // Sent after the caller has its answer. The relink flag is read now, not when the request was
    // made, so setting it while a request is under way still counts.
    if (results[0].truthy() && relink_) use<CloudStat>().stat_action("click_relink_cloud_source_success");
  };
  if (overseas_) {
    const auto name = overseas_name(service);
    if (!name) {
      // Refused through the wrapper, so the refusal is logged like any other failure. The caller
      // hears it before this method returns.
      answer(false, CLOUD_GAME_ERROR_CODES::NOT_SUPPORT, concat(service, " is not served overseas"));
      return;
    }
    // The base address is needed once. If the CDN configuration is not a table yet, the flag stays
    // down: this request goes out with the base as it is, and the next one tries again.
    if (!overseas_base_ready_) {
      const Value cdn = use<CdnConfig>().get_current_cdn_config();
      if (cdn.is_table()) {
        // A configuration that names no edge centre leaves the base unset: the account centre's domain.
        const Value edge = cdn["edge_center"];
        use<UserCenterProtocol>().set_url_base_with_type(
            UserCenterProtocol::SERVICE_TYPE::EDGE_CENTER,
            edge.has_text() ? UserCenterProtocol::Text(edge.text()) : std::nullopt);
        overseas_base_ready_ = true;
      }
    }
    use<UserCenterProtocol>().post(*name, params, std::move(answer));
    return;
  }
  QkProtocol& protocol = use<QkProtocol>();
  // Set before each post, since the protocol object is shared and its environment belongs to the
  // request about to be sent.
  protocol.set_env(get_sdk_server_env());
  protocol.post(service, params, std::move(answer));
}

// Both outcomes go under the same action name: a success with the result true, a failure with its
// code and message.
void CloudApi::report_lock(Args results) {
  CloudStat& stat = use<CloudStat>();
  if (results[0].truthy()) {
    stat.stat_action("mini_client_request_source_recieve", {}, true);
  } else {
    stat.stat_action_fail("mini_client_request_source_recieve", {}, results[1], results[2]);
  }
}

// --- The two configuration sources ---

void CloudApi::request_cloud_config(Callback cb) {
  // Three cases: a finished fetch answers at once, a running one takes the callback into its list,
  // and otherwise a new fetch begins.
  if (server_config_state_ == State::kSucc) {
    cb(true);
    return;
  }
  const bool first = server_config_waiters_.add(std::move(cb));
  // The state is tested as well as the list, so a fetch under way is not started again even if its
  // list happens to be empty.
  if (!first || server_config_state_ == State::kRunning) return;
  server_config_state_ = State::kRunning;
  _request_cloud_config([this](Args results) {
    const bool succ = results[0].truthy();
    // The state is settled before the waiters hear. One that asks again inside its callback finds
    // kSucc or kDefault, not kRunning. A failure returns to kDefault so that a later call can
    // retry.
    server_config_state_ = succ ? State::kSucc : State::kDefault;
    if (succ) {
      server_config_waiters_.answer(Values{true});
    } else {
      server_config_waiters_.answer(Values{false, results[1], results[2]});
    }
  });
}

// Works like request_cloud_config, with two additions: a fetch counts as successful only if the
// record holds a "config" table, and a success also fills the caches and tells the observers.
void CloudApi::request_cloud_static_config(Callback cb) {
  if (static_config_state_ == State::kSucc) {
    cb(true);
    return;
  }
  const bool first = static_config_waiters_.add(std::move(cb));
  if (!first || static_config_state_ == State::kRunning) return;
  static_config_state_ = State::kRunning;
  const std::string name(get_cloud_env() == CLOUD_API_ENV::DEBUG ? kStaticTestNamespace : kStaticNamespace);
  ConfigCenter& center = use<ConfigCenter>();
  // The game id is attached to the name before the fetch starts, so it is in place when the
  // request is made.
  center.set_ex_info(name, map({{"cloudGameId", use<CloudConfig>().CloudGameId}}));
  center.get_configs_in_whitelist({name}, [this](Args results) {
    if (!results[0].truthy()) {
      use<Log>().warn(kTag, "request cloud static config failed, code:", results[1], ", msg:", results[2]);
      static_config_state_ = State::kDefault;
      static_config_waiters_.answer(Values{false, results[1], results[2]});
      return;
    }
    // The answer only reports success; the record itself is read back from the configuration
    // centre.
    const Value record = get_cloud_static_config();
    // An answer without a usable table is treated as a failure with its own code, and the state
    // goes back to kDefault. Otherwise every later caller would be told the configuration is
    // there.
    if (!record["config"].is_table()) {
      use<Log>().warn(kTag, "request cloud static config failed, code:",
                      CLOUD_GAME_ERROR_CODES::CLOUD_STATIC_CONFIG_INVALID, ", msg:config is empty");
      static_config_state_ = State::kDefault;
      static_config_waiters_.answer(
          Values{false, CLOUD_GAME_ERROR_CODES::CLOUD_STATIC_CONFIG_INVALID, "config is empty"});
      return;
    }
    static_config_state_ = State::kSucc;
    const Value config = record["config"];
    // The caches are filled before anyone is answered, so a waiter or observer can already rely on
    // them.
    _cache_cloud_static_config(table_or_empty(config["cloud_sdk_config"]));
    _cache_free_flow_config(config);
    static_config_waiters_.answer(Values{true});
    // Loops over a copy, because an observer may register another from its callback and the
    // growing list would invalidate the loop. The newcomer is first called at a later refresh.
    const std::vector<Callback> observers = static_config_observers_;
    for (const Callback& observer : observers) observer();
  });
}

// Registering the same callback twice has no effect. Registration itself calls nothing, even if a
// configuration is already present; observers hear of a successful fetch, after its waiters.
void CloudApi::observer_cloud_static_config_refresh(Callback cb) {
  for (const Callback& known : static_config_observers_) {
    if (known == cb) return;
  }
  static_config_observers_.push_back(std::move(cb));
}

Value CloudApi::get_cloud_static_config() {
  // The name must be chosen exactly as in request_cloud_static_config, or this would read a record
  // that was not fetched.
  const std::string name(get_cloud_env() == CLOUD_API_ENV::DEBUG ? kStaticTestNamespace : kStaticNamespace);
  return use<ConfigCenter>().get_config(name);
}

// --- Initialisation ---

void CloudApi::init(Callback cb) {
  // Read before any road is taken, because the requests made during initialisation already pass
  // through post(), which depends on it.
  overseas_ = use<Config>().get_config(config_key::MULTI_REGIONS_ENABLED).truthy();
  // Every road ends in finish_init, so log opening, play configuration and failure messages are
  // handled in one place.
  Callback done = [this, cb](Args results) { finish_init(cb, results); };
  // Cloud mode with the UDP channel opens that channel; cloud mode without it sets up an instance.
  // Anything else, an unset mode included, fetches the static configuration first and then runs
  // the variant's native step.
  if (get_cloud_mode() == CLOUD_MODE::CLOUD) {
    if (meta(CONFIG_KEYS::USE_UDP_MSG_CHANNEL).truthy()) {
      init_cloud_pc(std::move(done));
    } else {
      init_cloud_instance(std::move(done));
    }
    return;
  }
  request_cloud_static_config([this, done](Args results) {
    // Without the static configuration the native step is not attempted, and its failure becomes
    // the result of init.
    if (!results[0].truthy()) {
      done(false, results[1], results[2]);
      return;
    }
    _init_cloud_native(done);
  });
}

// Reads the command line, stores its values, points the key store at a directory and opens the
// message channel. Callers are answered once the channel reports that it is up.
void CloudApi::init_cloud_pc(Callback cb) {
  // The road runs once: a later initialisation joins it, so the channel answers every caller and the key
  // store that a start without a save path empties is not emptied again.
  if (msg_channel_enabled_) {
    // The same body that the first callers receive, so finish_init opens the log for a late caller
    // too.
    cb(true, map({{"debuggable", "true"}}));
    return;
  }
  if (!cloud_pc_waiters_.add(std::move(cb))) return;
  ChannelAdapter& adapter = use<ChannelAdapter>();
  const CloudCommandLine line = adapter.parse_command_line();
  // If the line cannot be encoded, an empty text is logged in its place and the start goes on.
  const std::string logged =
      concat("read_params_from_command_line:", json::encode(line.to_value(false)).value_or(""));
  use<Log>().info(kTag, logged);
  use<CloudStat>().stat_err_msg(logged);
  Config& config = use<Config>();
  // Stored before the channel opens, so that whatever reacts to the first message finds these
  // settings.
  config.set_config(MIVO_CONFIG_KEY::TARGET_WIDTH, line.w);
  config.set_config(MIVO_CONFIG_KEY::TARGET_HEIGHT, line.h);
  config.set_config(MIVO_CONFIG_KEY::SAFE_CODE, line.cg_safecode);
  config.set_config(MIVO_CONFIG_KEY::CG_SAVE_PATH, line.cg_savepath);
  config.set_config(MIVO_CONFIG_KEY::CG_PORT, line.port_value());
  // Only Windows redirects the key store. A given save path is kept between starts. Without one
  // the port names the directory and it is emptied: port 9000 gives a fresh "9000", so sessions on
  // different ports do not share entries.
  if (sdk().os() == Os::kWindows) {
    Log& log = use<Log>();
    if (!line.cg_savepath.empty()) {
      log.warn(kTag, "start up with cg_savepath:", line.cg_savepath);
      use<KeyStore>().custom_sub_dir(map({{"sub_dir", line.cg_savepath}, {"rm_sub_dir_on_start", false}}));
    } else {
      log.warn(kTag, "start up with no cg_savepath, use port instead!");
      use<KeyStore>().custom_sub_dir(
          map({{"sub_dir", std::to_string(line.cgport)}, {"rm_sub_dir_on_start", true}}));
    }
  }
  // The handler goes in before the channel is created, so the first message already has a
  // receiver.
  adapter.set_message_handle([this](const Value& message) { use<CloudManager>().receive_data(message); });
  adapter.create_msg_channel(line.cgip, line.cgport, line.cgpkg, [this] {
    // Raised before the waiters are answered, so a caller that sends a message from its callback
    // already uses the channel.
    msg_channel_enabled_ = true;
    cloud_pc_waiters_.answer(Values{true, map({{"debuggable", "true"}})});
  });
}

void CloudApi::init_cloud_instance(Callback cb) {
  read_env();
  if (*raw_cloud_env_ != "test_demo") {
    // Runs alongside the native step below and does not hold it up. A failure is logged without
    // failing init, and the safe code may be stored only after the caller has been told that init
    // succeeded.
    use<Zuvoze>().async_call(kCloudVendorName, "ASYNC_GET_CGS_START_UP_PARAMS", map(), {},
                             [this](bool succ, const Value& body_or_code, const Value& body) {
                               if (succ && body_or_code.is_table()) {
                                 use<Config>().set_config(MIVO_CONFIG_KEY::SAFE_CODE,
                                                          body_or_code["SAFE_CODE"].or_if_nil(""));
                               } else if (!succ) {
                                 use<Log>().warn(kTag, "get start up params failed, code:", body_or_code,
                                                 ", msg:", message_of(body));
                               }
                             });
  }
  _init_cloud_native(std::move(cb));
}

void CloudApi::finish_init(Callback cb, Args results) {
  if (!results[0].truthy()) {
    // The third value may be a table or a plain message; callers always get the message itself.
    const Value message = message_of(results[2]);
    use<Log>().warn(kTag, "init failed, code:", results[1], ", msg:", message);
    cb(false, results[1], message);
    return;
  }
  const Value body = table_or_empty(results[1]);
  // The comparison is with the text "true", and a missing entry counts as "false".
  if (body["debuggable"].or_if_nil("false") == "true") use<Log>().open_log(true);
  // Stored before the callback runs, so the caller can read it at once. A body without a play
  // configuration leaves an empty table, not the one from an earlier init.
  current_play_config_ = table_or_empty(body["play_config_result"]);
  cb.apply(results);
}

// --- Stream ---

void CloudApi::start_game(const Value& remote_config, Callback cb, const Value& ex_params) {
  // While a start is running, a further caller only joins the list: it gets that start's result,
  // and its own configuration and parameters are not used.
  const bool first = start_waiters_.add(std::move(cb));
  if (!first || start_state_ == State::kRunning) return;
  start_state_ = State::kRunning;
  // The direct mode needs the mode, the address and the port together. An address without a port,
  // for example, falls back to scheduling.
  const bool by_ip = remote_config["remote_start_mode"] == START_MODE::MODE_IP_PORT &&
                     remote_config["remote_ip"].truthy() && remote_config["remote_port"].truthy();
  // The callback argument is empty because cb is already in the list; passing it again would
  // answer it twice.
  check_start_game(by_ip ? START_MODE::MODE_IP_PORT : START_MODE::MODE_AUTO_SCHEDULE, remote_config, {},
                   ex_params);
}

void CloudApi::check_start_game(std::string_view mode, const Value& remote_config, Callback callback,
                                const Value& ex_params) {
  if (callback) start_waiters_.add(std::move(callback));
  // Holds copies of everything it needs, since it may run only after the old stream has stopped.
  auto go_on = [this, mode = std::string(mode), remote_config, ex_params] {
    if (mode == START_MODE::MODE_IP_PORT) {
      start_with_params(
          mode, map({{"ip", remote_config["remote_ip"]}, {"port", remote_config["remote_port"]}}), ex_params);
      return;
    }
    // Only the scheduled mode asks the variant for parameters; a direct start has them in its
    // configuration.
    _get_schedule_start_params([this, mode, ex_params](Args results) {
      if (!results[0].truthy()) {
        use<Log>().warn(kTag, "start game failed, code:", results[1], ", msg:", results[2]);
        end_start(results);
        return;
      }
      start_with_params(mode, results[1], ex_params);
    });
  };
  // A recorded start time means a stream was started and not yet stopped, so that one is stopped
  // first. The new start follows whatever the stop answered, failure included.
  if (start_time_) {
    stop_game([go_on](Args) { go_on(); });
    return;
  }
  go_on();
}

void CloudApi::start_with_params(std::string_view mode, const Value& start_params, const Value& ex_params) {
  CloudStat& stat = use<CloudStat>();
  stat.stat_action("link_cloud_request");
  const int64_t begin = sdk().wall_time();
  use<Zuvoze>().answered_async_call(
      kCloudVendorName, "ASYNC_START_CLOUD_GAME",
      map({{"start_mode", mode}, {"params", start_params}, {"sdk_ex_params", ex_params}}), {},
      [this, begin](bool succ, const Value& body_or_code, const Value& body) {
        // A schedule configuration serves a single start. It is emptied on every answer, so the
        // next start cannot reuse an old one.
        server_schedule_config_ = map();
        // Measured before the callers are answered, so time spent in their callbacks is not
        // counted: a begin of 1000 and an answer at 1350 give "350".
        const std::string cost = std::to_string(sdk().wall_time() - begin);
        CloudStat& stat = use<CloudStat>();
        // The callers hear first; the return statistic follows their answer.
        if (succ) {
          // Set before the callers hear, so a start requested from a callback sees the running
          // stream and stops it first.
          start_time_ = sdk().wall_time();
          end_start(Values{true});
          stat.stat_action("link_cloud_request_return", {}, true, map({{"cost_time", cost}}));
          return;
        }
        start_time_.reset();
        // A stream that already runs is what the caller wanted, so this code is answered as a
        // success, with no return statistic.
        if (body_or_code == kAlreadyRunning) {
          end_start(Values{true});
          return;
        }
        const Value message = body.is_table() ? body["error_msg"].or_if_nil("") : Value("");
        use<Log>().warn(kTag, "start game failed, code:", body_or_code, ", msg:", message);
        end_start(Values{false, body_or_code, message});
        stat.stat_action_fail("link_cloud_request_return", {},
                              map({{"cost_time", cost}, {"code", body_or_code}, {"msg", message}}));
      });
}

void CloudApi::end_start(Args results) {
  // The state first, so that a caller who starts again inside its callback begins a new start.
  start_state_ = State::kDefault;
  start_waiters_.answer(results);
}

void CloudApi::stop_game(Callback cb) {
  use<Zuvoze>().answered_async_call(kCloudVendorName, "ASYNC_STOP_CLOUD_GAME", map(), {},
                                    [this, cb](Args results) {
                                      // Cleared whatever the answer, and before cb runs, so a
                                      // start made from that callback does not stop the stream a
                                      // second time.
                                      start_time_.reset();
                                      cb.apply(results);
                                    });
}

void CloudApi::send_msg(const Value& message, Callback cb, const Value& msg_id) {
  // An empty or non-text message is refused. The refusal goes through answer_later, so the
  // caller's callback does not run in the middle of its own send_msg call.
  if (!message.has_text()) {
    use<HostCalls>().answer_later(std::move(cb), {false, CLOUD_GAME_ERROR_CODES::PARAMETER_INVALID,
                                                  "send_msg failed, message is nil!"});
    return;
  }
  // The channel is used only if it is both configured and open. Until it opens, messages take the
  // vendor call below.
  if (meta(CONFIG_KEYS::USE_UDP_MSG_CHANNEL).truthy() && msg_channel_enabled_) {
    use<ChannelAdapter>().send_message(
        message,
        [this, cb](bool succ, const Value& code, const Value& record) {
          if (succ) {
            cb(true);
          } else {
            send_failed(cb, code, record);
          }
        },
        msg_id);
    return;
  }
  use<Zuvoze>().answered_async_call_fields(kCloudVendorName, "ASYNC_SEND_MSG",
                                           {{"msg", message}, {"msg_id", msg_id}}, {},
                                           [this, cb](const Value& code, const Value& body) {
                                             // Here the first value is a code with 0 for success,
                                             // whereas the channel reports a bool. Both are
                                             // brought to the same answer: true alone, or the four
                                             // values of send_failed.
                                             if (code == 0) {
                                               cb(true);
                                             } else {
                                               send_failed(cb, code, body);
                                             }
                                           });
}

// Passes back the id from the failure data as a fourth value, so that a caller with several
// messages under way can tell which one failed. It is nil if the record names none.
void CloudApi::send_failed(const Callback& cb, const Value& code, const Value& record) {
  const Value error_msg = record["error_msg"];
  const Value failed_id = record["fail_data"]["msg_id"];
  use<Log>().warn(kTag, "send_msg failed, code:", code, ", error_msg:", error_msg, ", msg_id:", failed_id);
  cb(false, code, error_msg, failed_id);
}

// --- What a variant must supply ---

void CloudApi::_init_cloud_native(Callback) { throw Error("1/_init_cloud_native unimplemented"); }
// Like its neighbours, this is reached only when a variant does not override it. The error goes to
// the calling code and cb is not called.
void CloudApi::_request_cloud_res(Callback) { throw Error("2/_request_cloud_res unimplemented"); }
void CloudApi::_request_cloud_config(Callback) { throw Error("3/_request_cloud_config unimplemented"); }
void CloudApi::_get_schedule_start_params(Callback) {
  throw Error("4/_get_schedule_start_params unimplemented");
}

// --- The module ---

CloudApis::~CloudApis() = default;

// Created on first use and not in the constructor, because choosing the variant reads the package
// record. The reference stays valid as long as this module keeps its object.
CloudApi& CloudApis::get() {
  if (!api_) api_ = CloudApi::create(sdk());
  return *api_;
}

Value cloud_api_envs_table() {
  return map({{"DEBUG", CLOUD_API_ENV::DEBUG},
              {"RELEASE", CLOUD_API_ENV::RELEASE},
              {"PRE_RELEASE", CLOUD_API_ENV::PRE_RELEASE}});
}

// The functions go through get() in lambdas, since the CloudApi is a separate object that may not
// exist yet when the names are registered. The first call by name creates it.
void CloudApis::describe(Exports& exports) {
  exports.constant("CLOUD_SDK_NAMES", map({{"KESGAME_CLOUD_GAME", CLOUD_SDK_NAMES::KESGAME_CLOUD_GAME},
                                           {"KESYUN_CLOUD_GAME", CLOUD_SDK_NAMES::KESYUN_CLOUD_GAME}}));
  exports.constant("START_MODE", map({{"MODE_IP_PORT", START_MODE::MODE_IP_PORT},
                                      {"MODE_AUTO_SCHEDULE", START_MODE::MODE_AUTO_SCHEDULE}}));
  exports.constant("CLOUD_MODE", map({{"CLOUD", CLOUD_MODE::CLOUD}, {"MOBILE", CLOUD_MODE::MOBILE}}));
  exports.constant("CLOUD_ENV", map({{"TEST", CLOUD_ENV::TEST}, {"PRODUCT", CLOUD_ENV::PRODUCT}}));
  exports.constant("ENV", cloud_api_envs_table());
  exports.constant("RES_MARK_STATE", map({{"OFFICIAL", 0}, {"TEST", 1}}));
  exports.constant("SERVICE", map({{"CLOUD_RES_LOCK", CLOUD_SERVICE::CLOUD_RES_LOCK},
                                   {"KES_CLOUD_RES_LOCK", CLOUD_SERVICE::KES_CLOUD_RES_LOCK},
                                   {"CLOUD_CONFIG", CLOUD_SERVICE::CLOUD_CONFIG}}));
  exports.constant("MIVO_CONFIG_KEY", map({{"TARGET_WIDTH", MIVO_CONFIG_KEY::TARGET_WIDTH},
                                           {"TARGET_HEIGHT", MIVO_CONFIG_KEY::TARGET_HEIGHT},
                                           {"SAFE_CODE", MIVO_CONFIG_KEY::SAFE_CODE},
                                           {"CG_SAVE_PATH", MIVO_CONFIG_KEY::CG_SAVE_PATH},
                                           {"CG_PORT", MIVO_CONFIG_KEY::CG_PORT}}));
  // A static question: answering it does not create the CloudApi.
  exports.function("get_vendor_name", [] { return std::string(CloudApi::get_vendor_name()); });
  exports.function("init", [this](Callback cb) { get().init(cb); });
  exports.function("start_game", [this](Value config, Callback cb, Value ex_params) {
    get().start_game(config, cb, ex_params);
  });
  exports.function("check_start_game", [this](std::string mode, Value config, Callback cb, Value ex_params) {
    get().check_start_game(mode, config, cb, ex_params);
  });
  exports.function("stop_game", [this](Callback cb) { get().stop_game(cb); });
  exports.function("send_msg",
                   [this](Value message, Callback cb, Value id) { get().send_msg(message, cb, id); });
  exports.function("set_relink", [this] { get().set_relink(); });
  exports.function("request_cloud_config", [this](Callback cb) { get().request_cloud_config(cb); });
  exports.function("request_cloud_static_config",
                   [this](Callback cb) { get().request_cloud_static_config(cb); });
  exports.function("observer_cloud_static_config_refresh",
                   [this](Callback cb) { get().observer_cloud_static_config_refresh(cb); });
  exports.function("get_cloud_static_config", [this] { return get().get_cloud_static_config(); });
  exports.function("get_server_config_data", [this] { return get().get_server_config_data(); });
  exports.function("get_game_res_info", [this] { return get().get_game_res_info(); });
  exports.function("get_current_play_config", [this] { return get().get_current_play_config(); });
  exports.function("get_cloud_env", [this] { return get().get_cloud_env(); });
  exports.function("get_cloud_mode", [this] { return get().get_cloud_mode(); });
  exports.function("get_min_download_speed", [this] { return get().get_min_download_speed(); });
  exports.function("is_oversea", [this] { return get().is_oversea(); });
  exports.function("get_sdk_server_env", [this] { return get().get_sdk_server_env(); });
  exports.function("get_server_play_configs", [this] { return get().get_server_play_configs(); });
  exports.function("get_server_restrict_rules", [this] { return get().get_server_restrict_rules(); });
  exports.function("get_server_schedule_config", [this] { return get().get_server_schedule_config(); });
  exports.function("get_server_skip_time_before_restrict_check_sec",
                   [this] { return get().get_server_skip_time_before_restrict_check_sec(); });
  exports.function("get_sdk_config", [this] { return get().get_sdk_config(); });
  exports.function("get_instant_config", [this] { return get().get_instant_config(); });
  exports.function("set_server_config_data", [this](Value data) { get().set_server_config_data(data); });
  exports.function("set_game_res_info", [this](Value info) { get().set_game_res_info(info); });
  exports.function("set_sdk_config", [this](Value config) { get().set_sdk_config(config); });
  exports.function("set_instant_config", [this](Value config) { get().set_instant_config(config); });
  exports.function("set_server_play_configs",
                   [this](Value configs) { get().set_server_play_configs(configs); });
  exports.function("set_server_restrict_rules",
                   [this](Value rules) { get().set_server_restrict_rules(rules); });
  exports.function("set_server_schedule_config",
                   [this](Value config) { get().set_server_schedule_config(config); });
  // A setter with a check behind it: unusable input is stored as 0, so the matching getter returns
  // a finite number.
  exports.function("set_server_skip_time_before_restrict_check_sec",
                   [this](Value seconds) { get().set_server_skip_time_before_restrict_check_sec(seconds); });
  // Callers by name get the whole path, including the token step and the overseas renaming, not
  // the bare post().
  exports.function("request_cloud_service", [this](std::string service, Value params, Callback cb) {
    get().request_cloud_service(service, params, cb);
  });
}

}  // namespace vuvodez
