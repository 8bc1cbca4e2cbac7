/*
 * Runs a queue-driven state machine that leaves IDLE through init, waits in INITTING while the
 * start-up resource state is found, and then settles on one course. The checks do not change state
 * themselves: they put init_succ at the front of the queue with the chosen state and its
 * parameters, and the entry functions do the work of that state, such as opening the download or
 * starting the connection. After start-up, reports from the download machine come in through
 * on_download_report, which stores them, tells the listeners and queues the move into or out of
 * GAME_RES_READY. init has to run first, because it builds the machine, attaches the handlers and,
 * unless downloads are disabled, subscribes to those reports.
 */
#include "vuvodez/cloud_game/cloud_biz_download.h"

#include "vuvodez/cloud_game/cloud_biz_connect.h"
#include "vuvodez/cloud_game/cloud_config.h"
#include "vuvodez/cloud_game/cloud_download_statemachine.h"
#include "vuvodez/cloud_game/cloud_download_strategy.h"
#include "vuvodez/cloud_game/cloud_game_facade.h"
#include "vuvodez/cloud_game/cloud_manager.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/cloud_game/cloud_ui.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "CloudDownloadBiz";

// Each pair names an event and a state it may start from; the handlers in build_machine choose
// where it leads.
StateMachine::Definition definition() {
  using S = CloudDownloadBiz::STATES;
  std::vector<StateMachine::Event> events = {{"init", std::string(S::IDLE)},
                                             {"init_succ", std::string(S::INITTING)},
                                             {"delete_res", std::string(S::GAME_RES_READY)}};
  // IDLE and INITTING are absent here, so completed resources cannot pull the machine out of
  // start-up: INITTING is left through init_succ, which carries the chosen course. GAME_RES_READY
  // is present, so a repeated completion is a legal event that leads back to the same state.
  for (const std::string_view state :
       {S::GAME_RES_READY, S::QUICK_UPDATING, S::DOWNLOAD_WITH_PLAY, S::DOWNLOAD_DISABLE}) {
    events.push_back({"on_game_res_ready", std::string(state)});
  }
  return {.initial = std::string(S::IDLE), .events = events};
}

}  // namespace

CloudDownloadBiz::CloudDownloadBiz(Sdk& sdk) : Module(sdk), machine_(sdk, std::string(kTag)) {}

// Attaches the event handlers, which pick the next state, and the entry functions, which act once
// it is reached. An entry function's args are the list its handler passes to sync, not the
// arguments the event was queued with.
void CloudDownloadBiz::build_machine() {
  StateMachine& machine = machine_.build(definition());
  machine.on("init", [this](const std::string&, Args args) { return on_init(args); });
  // The first argument is the target state and the second becomes the entry function's args[0].
  // For example, init_succ queued with "download_with_play" and {is_update: true} enters
  // DOWNLOAD_WITH_PLAY with that map as its params.
  machine.on("init_succ",
             [](const std::string&, Args args) { return StateMachine::sync(args[0].text(), {args[1]}); });
  machine.on("on_game_res_ready",
             [](const std::string&, Args) { return StateMachine::sync(STATES::GAME_RES_READY); });
  machine.on("delete_res",
             [](const std::string&, Args) { return StateMachine::sync(STATES::DOWNLOAD_WITH_PLAY); });
  // Builds the entry function for states that need no work beyond recording and reporting. The
  // state's text is made once, here, and captured by value, so entering the state reuses it. The
  // record is set before notify, because listeners are handed that record.
  const auto plain = [this](std::string_view state) {
    return [this, text = machine_.state_text(state)](const std::string&, Args) {
      machine_.set_state_text(text);
      notify();
    };
  };
  machine.on_enter(STATES::INITTING, plain(STATES::INITTING));
  machine.on_enter(STATES::GAME_RES_READY, plain(STATES::GAME_RES_READY));
  machine.on_enter(STATES::DOWNLOAD_DISABLE, plain(STATES::DOWNLOAD_DISABLE));
  machine.on_enter(STATES::QUICK_UPDATING,
                   [this](const std::string&, Args args) { enter_quick_updating(args[0]); });
  machine.on_enter(STATES::DOWNLOAD_WITH_PLAY,
                   [this](const std::string& from, Args args) { enter_download_with_play(from, args[0]); });
}

// Building first puts the machine in IDLE, the one state the definition accepts init from. The
// work runs from the queue, so the outcome reaches the caller through cb and not by a return
// value.
void CloudDownloadBiz::init(const Value&, Callback cb) {
  build_machine();
  machine_.enqueue("init", {cb});
}

// Moves to INITTING by hand, since init_succ is defined from that state alone. With downloads
// disabled the event ends at once; otherwise it stays open as an async event until check_startup
// or check_update calls finish("init").
StateMachine::Outcome CloudDownloadBiz::on_init(Args args) {
  const Callback cb = args[0].callback();
  machine_.transition_to(STATES::INITTING);
  if (use<CloudConfig>().DisableDownload) {
    cb(true);
    // Placed at the front so that the course is settled before events already waiting in the
    // queue, which may not be legal from INITTING.
    machine_.enqueue_at_front("init_succ", {STATES::DOWNLOAD_DISABLE});
    return StateMachine::sync();
  }
  CloudDownloadStateMachine& download = use<CloudDownloadStateMachine>();
  download.init();
  // Subscribed before init_game_res, so reports made while the resources are being initialised are
  // not missed.
  download.register_download_state_changed([this](const Value& record) { on_download_report(record); });
  download.init_game_res(map(), [this, cb](const Value&, const Value& startup) {
    // The caller hears of success before the course is chosen: at this point the machine is still
    // in INITTING, and for an update the configuration check has yet to start.
    cb(true, startup);
    check_startup(startup);
  });
  return StateMachine::async();
}

// Maps the start-up record to a course. The branches that decide at once share the finish at the
// end, and init_succ is queued before it so that it is the next event to run.
void CloudDownloadBiz::check_startup(const Value& startup) {
  const Value state = startup["state"];
  if (state == "downloading") {
    machine_.enqueue_at_front("init_succ", {STATES::DOWNLOAD_WITH_PLAY});
  } else if (state == "finish") {
    machine_.enqueue_at_front("init_succ", {STATES::GAME_RES_READY});
  } else if (state == "updating") {
    // Returns without finishing init, because the update check answers later and closes the event
    // itself.
    return check_update();
  } else {
    // The sources report only the three states above; anything else takes the nearest course.
    machine_.enqueue_at_front("init_succ", {STATES::DOWNLOAD_DISABLE});
  }
  machine_.finish("init");
}

// Needs the cloud configuration before it can compare sizes. A failed fetch shows the retry prompt
// with the answer's second and third values, and retrying calls this method again; meanwhile init
// stays open and the machine stays in INITTING.
void CloudDownloadBiz::check_update() {
  use<CloudBizBase>().static_check_cloud_config([this](Args answer) {
    if (!answer[0].truthy()) {
      use<CloudBizBase>().static_show_error_retry_ui(answer[1], answer[2], [this] { check_update(); });
      return;
    }
    use<CloudDownloadStateMachine>().prepare_game_res_config([this](const Value&, double total_size,
                                                                    double downloading_size) {
      // What is left decides, not the full size of the update. With a total of 900 and 650 already
      // downloaded, 250 remain: a limit of 249 streams the game during the update, while a limit
      // of 250 gives QUICK_UPDATING, as the comparison is strict.
      const double remaining = total_size - downloading_size;
      if (remaining > use<CloudConfig>().UPDATING_WITH_CONNECT_LIMIT) {
        machine_.enqueue_at_front("init_succ", {STATES::DOWNLOAD_WITH_PLAY, map({{"is_update", true}})});
      } else {
        machine_.enqueue_at_front("init_succ", {STATES::QUICK_UPDATING, map({{"remain_size", remaining}})});
      }
      machine_.finish("init");
    });
  });
}

// Reached from check_update, which supplies remain_size for the statistic. No connection is
// started here; the state is left when the resources are reported ready.
void CloudDownloadBiz::enter_quick_updating(const Value& params) {
  machine_.set_state(STATES::QUICK_UPDATING);
  use<CloudStat>().stat_action("cloud_res_state_update_only_down", to_text(params["remain_size"]));
  use<CloudGameFacade>().open_full_download();
  use<CloudUi>().show_updating();
  notify();
}

// Entered in two ways: from INITTING as the start-up course, or from GAME_RES_READY when a
// download begins again. The second way just records the state and notifies, so the run mode, the
// statistic and the connection are not started over.
void CloudDownloadBiz::enter_download_with_play(const std::string& from, const Value& params) {
  machine_.set_state(STATES::DOWNLOAD_WITH_PLAY);
  if (from != STATES::GAME_RES_READY) {
    use<CloudManager>().set_mobile_run_mode(MOBILE_RUN_MODE::MODE_RUN_CONNECT_REMOTE);
    use<CloudStat>().mini_start_begin();
    // Three starts follow. Without SelfStart the full download opens and no connection is begun
    // here, even for an update. An update opens the full download and connects from the callback
    // of its screen. Otherwise the connection starts at once and the download is not raised to
    // full speed.
    if (!use<CloudConfig>().SelfStart) {
      use<CloudGameFacade>().open_full_download();
    } else if (params["is_update"].is_true()) {
      use<CloudGameFacade>().open_full_download();
      use<CloudUi>().show_updating_as_play([this] { use<CloudConnBiz>().init(map(), {}); });
    } else {
      use<CloudConnBiz>().init(map(), {});
    }
  }
  notify();
}

// Listeners are told before any event is queued, so they see the new download record beside the
// business state that held when the report arrived. The move that follows notifies them again on
// entry.
void CloudDownloadBiz::on_download_report(const Value& record) {
  download_state_ = table_or_empty(record);
  notify();
  const Value state = download_state_["state"];
  if (state == "complete") {
    // A downloading report counts as lost resources just when they were held to be ready; in the
    // other states it is ordinary progress, and delete_res is not defined from them.
    machine_.enqueue("on_game_res_ready");
  } else if (state == "downloading" && machine_.record()["state"] == STATES::GAME_RES_READY) {
    machine_.enqueue("delete_res");
  }
}

// Until a first report arrives, the download record passed here is an empty map.
void CloudDownloadBiz::notify() { machine_.listeners().notify(download_state_, machine_.record()); }

// --- Controls ---

Value CloudDownloadBiz::current_download_state() {
  return use<CloudDownloadStateMachine>().current_download_state();
}

bool CloudDownloadBiz::is_user_confirmed_download_strategy() {
  return use<CloudDownloadStateMachine>().is_user_confirmed_download_strategy();
}

void CloudDownloadBiz::update_download_strategy(std::string_view strategy, bool user_confirmed) {
  use<CloudDownloadStateMachine>().update_download_strategy(strategy, user_confirmed);
}

void CloudDownloadBiz::start_download() { use<CloudDownloadStateMachine>().start_download(); }

void CloudDownloadBiz::open_full_download() {
  CloudDownloadStateMachine& download = use<CloudDownloadStateMachine>();
  // The state is read before the strategy is changed, so the choice below rests on how the
  // download stood at the call. A paused download is resumed, one that is downloading or complete
  // is left alone, and any other state starts it.
  const Value state = download.current_download_state();
  download.update_download_strategy(DOWNLOAD_STRATEGYS::DOWNLOAD_FORCE_IN_MOBILE_NETWORK, true);
  if (state == "paused") {
    download.resume_download();
  } else if (state != "downloading" && state != "complete") {
    download.start_download();
  }
  use<CloudConfig>().force_http_kps_limit(-1);
  use<CloudStat>().stat_action("cloud_open_full_download", use<CloudConnBiz>().current_connect_state(),
                               use<ServerTime>().time());
}

bool CloudDownloadBiz::is_download_res_init_succ() { return use<CloudDownloadStateMachine>().is_init_succ(); }
void CloudDownloadBiz::set_download_limit(double speed) {
  use<CloudDownloadStateMachine>().set_download_limit(speed);
}
// Queues the same event as a completed download. It also serves DOWNLOAD_DISABLE, a course on
// which init returns before subscribing to download reports.
void CloudDownloadBiz::on_game_res_ready() { machine_.enqueue("on_game_res_ready"); }

// Static, so the tables can be exported without an instance; describe adds them to the module's
// own exports.
void CloudDownloadBiz::describe_tables(Exports& exports) {
  exports.constant("DOWNLOAD_BIZ_STATES", map({{"IDLE", STATES::IDLE},
                                               {"INITTING", STATES::INITTING},
                                               {"GAME_RES_READY", STATES::GAME_RES_READY},
                                               {"QUICK_UPDATING", STATES::QUICK_UPDATING},
                                               {"DOWNLOAD_WITH_PLAY", STATES::DOWNLOAD_WITH_PLAY},
                                               {"DOWNLOAD_DISABLE", STATES::DOWNLOAD_DISABLE}}));
  exports.constant("DOWNLOAD_BIZ_STATE_INFO_KEY", map({{"STATE", "state"}}));
  exports.constant("DOWNLOAD_BIZ_INFO_KEY", map({{"STATE", "state"}}));
  // The download machine's own tables, under the same keys.
  exports.constant("DOWNLOAD_STATES", download_states_table());
  exports.constant("DOWNLOAD_STATE_INFO_KEY", map({{"KEY_STATE", "state"},
                                                   {"KEY_TOTAL_SIZE", "total_size"},
                                                   {"KEY_PROGRESS", "progress"},
                                                   {"KEY_SPEED", "speed"},
                                                   {"KEY_DOWNLOADING_SIZE", "downloading_size"},
                                                   {"KEY_REMAIN_SIZE", "remain_size"},
                                                   {"KEY_IS_UPDATING", "is_updating"},
                                                   {"KEY_IS_UPDATE_WITH_PLAY", "is_update_with_play"},
                                                   {"KEY_DOWNLOAD_STRATEGY", "download_strategy"}}));
}

void CloudDownloadBiz::describe(Exports& exports) {
  describe_tables(exports);
  exports.constant("STATES", map({{"IDLE", STATES::IDLE},
                                  {"INITTING", STATES::INITTING},
                                  {"GAME_RES_READY", STATES::GAME_RES_READY},
                                  {"QUICK_UPDATING", STATES::QUICK_UPDATING},
                                  {"DOWNLOAD_WITH_PLAY", STATES::DOWNLOAD_WITH_PLAY},
                                  {"DOWNLOAD_DISABLE", STATES::DOWNLOAD_DISABLE}}));
  exports.constant("STARTUP_RES_STATE", cloud_res_states_table());
  exports.constant("DOWNLOAD_STRATEGY", download_strategies_table());
  exports.function("init", &CloudDownloadBiz::init);
  exports.function("current_state", &CloudDownloadBiz::current_state);
  exports.function("current_download_state", &CloudDownloadBiz::current_download_state);
  exports.function("current_download_state_info", &CloudDownloadBiz::current_download_state_info);
  exports.function("current_download_biz_state_info", &CloudDownloadBiz::current_download_biz_state_info);
  exports.function("is_user_confirmed_download_strategy",
                   &CloudDownloadBiz::is_user_confirmed_download_strategy);
  // Wrapped because the method takes a string_view: the lambda's own string keeps the text alive
  // for the length of the call.
  exports.function("update_download_strategy", [this](std::string strategy, bool confirmed) {
    update_download_strategy(strategy, confirmed);
  });
  exports.function("start_download", &CloudDownloadBiz::start_download);
  exports.function("open_full_download", &CloudDownloadBiz::open_full_download);
  exports.function("is_download_res_init_succ", &CloudDownloadBiz::is_download_res_init_succ);
  exports.function("set_download_limit", &CloudDownloadBiz::set_download_limit);
  exports.function("on_game_res_ready", &CloudDownloadBiz::on_game_res_ready);
  exports.function("register_download_biz_state_change_listener",
                   &CloudDownloadBiz::register_download_biz_state_change_listener);
  exports.function("unregister_download_biz_state_change_listener",
                   &CloudDownloadBiz::unregister_download_biz_state_change_listener);
}

}  // namespace vuvodez
