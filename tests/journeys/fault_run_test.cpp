// A studio's game in a hostile world. Each seed plays start-up with its resource update, login, role chat
// with a message, a namespace resource that the game checks, downloads and publishes, monitoring logs,
// payment, logout and a restart of the app while the backend's replies and the host's events come late, out
// of order, broken, garbled or not at all, the app is killed at any step, the device's clock jumps by hours,
// and the key store loses writes and spoils stored values; then the faults stop and a clean run of the same
// must succeed. Whatever goes wrong is told with its seed. CI plays each package for a few seconds; a longer
// run takes a number of seeds, best split over several processes by their first seed:
//
//   VUVODEZ_FAULT_SEEDS=10000 build/test/bin/journeys_tests --gtest_filter='*FaultRun*'
//   VUVODEZ_FAULT_FIRST=5001 ...     starts from that seed
//   VUVODEZ_FAULT_SEED=4711 ...      replays one seed
//   VUVODEZ_FAULT_FREE=1 ...         plays the journeys without faults
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/backend/accounts.h"
#include "sandbox/backend/chat_server.h"
#include "sandbox/backend/gateway/order_service.h"
#include "sandbox/backend/home/pc_pay_centre.h"
#include "sandbox/backend/home/skyrel_accounts.h"
#include "sandbox/backend/ingester_service.h"
#include "sandbox/host/channel_service.h"
#include "sandbox/host/channels/kesgames_sdk.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/key_store_service.h"
#include "sandbox/host/log_service.h"
#include "sandbox/host/sample_package.h"
#include "sandbox/host/web_view_service.h"
#include "tests/support/analytics.h"
#include "tests/support/game.h"
#include "tests/support/res_versions.h"
#include "vuvodez/apm/apm.h"
#include "vuvodez/apm/log/init.h"
#include "vuvodez/chat/role_chat.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/res/model/model_base.h"
#include "vuvodez/res/res_facade.h"
#include "vuvodez/res/resources.h"
#include "vuvodez/runtime/init.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/home/kesgames.h"

namespace vuvodez::test {
namespace {

using Stopwatch = std::chrono::steady_clock;

// The chances of each fault, in percent, for a reply and for an event.
constexpr int kLate = 12, kLost = 4, kFailed = 6, kGarbled = 6, kCut = 3;
// And for each step of a session: the app is killed, the clock jumps, a stored value is spoilt; and for each
// write of the key store: it is lost.
constexpr int kKilled = 8, kClockJump = 5, kSpoilt = 3, kLostWrite = 5;
constexpr Seconds kMostClockJump = 36h;
constexpr std::string_view kProduct = "gems_60";
// The game's resources, each in a namespace of its own: one that the start-up update brings, and one that the
// game checks, downloads and publishes itself.
constexpr std::string_view kStartupNamespace = "game_res", kStartupKey = "maps";
constexpr std::string_view kOwnNamespace = "game_skins", kOwnKey = "skins";
std::string_view namespace_of(std::string_view res_key) {
  return res_key == kStartupKey ? kStartupNamespace : kOwnNamespace;
}
// The player whom the role chats with.
constexpr std::string_view kFriend = "7002";

// A package as a studio ships it: what goes into it, what the game gives `config` and `init`, the vendors of
// its logins (a seed plays one of them), and the store's channel that takes its payments.
struct Package {
  std::string_view name;
  std::vector<Os> systems;
  std::function<void(SamplePackage&)> pack;
  std::string_view params, vendors;
  std::vector<std::string_view> login_vendors;
  std::string_view store;
};

const Package kOverseas{
    "overseas",
    {Os::kAndroid, Os::kIos},
    [](SamplePackage& package) {
      package.meta().set("overseas", true);
      package.add_sdk("OFFICIAL", {"ACCOUNT"});
      package.add_sdk("FB", {"ACCOUNT"});
      package.add_sdk("OFFICIALPAY", {"PAY"});
    },
    R"({"overseas":true,"publish_area":"sg"})",
    R"({"OFFICIAL":{},"FB":{},"OFFICIALPAY":{}})",
    {"FB"},
    "OFFICIALPAY",
};

const Package kHomeMarket{
    "home-market",
    {Os::kAndroid, Os::kIos},
    [](SamplePackage& package) {
      package.add_sdk(kKesgamesChannel, {"ACCOUNT", "PAY"});
    },
    "{}",
    R"({"KESGAMES":{}})",
    {kKesgamesChannel},
    kKesgamesChannel,
};

// The label's official channel on a PC: the player signs in on the account page and pays in the payment
// centre's page. A guest, the other road, cannot pay.
const Package kPc{
    "pc",
    {Os::kWindows},
    [](SamplePackage& package) {
      package.add_sdk(kKesgamesChannel, {"ACCOUNT", "PAY"});
      package.add_sdk("SKYREL_V2", {"ACCOUNT"}, map({{"brand", "label"}}));
      package.meta().set("channel_id", "998233");
    },
    "{}",
    R"({"KESGAMES":{}})",
    {kKesgamesChannel, "guest"},
    kKesgamesChannel,
};

// The stored values that must survive what the SDK confirmed, each by the SDK's key.
const std::pair<std::string_view, std::string_view> kStoredLogins[] = {{"guest token", "MIVO_TOKEN"},
                                                                       {"vendor login", "VENDOR_LOGIN"}};
// The one of them that is stored as JSON, which the play may spoil.
constexpr std::string_view kSpoilable = "VENDOR_LOGIN";

// One seed's run: its world, its dice, and what it has seen.
class FaultRun {
 public:
  FaultRun(uint64_t seed, const Package& package)
      : seed_(seed),
        package_(package),
        login_vendor_(package.login_vendors[seed / package.systems.size() % package.login_vendors.size()]),
        dice_(seed),
        world_(Clock::Kind::kVirtual, seed),
        device_(world_.add_device({.os = package.systems[seed % package.systems.size()]})) {
    package.pack(device_.host().service<SamplePackage>());
    device_.host().service<LogService>().on_line([this](const LogService::Line& line) {
      lines_.push_back(concat(line.text, ' ', line.record));
      if (std::getenv("VUVODEZ_TEST_LOG")) std::cerr << line.text << '\n';
    });
    device_.host().service<WebViewService>().on_open([this](WebPage& page) { look_at(page); });
    world_.backend().add_filter(
        [this](const Request& request, const Backend::Handler& next) { return faulty_reply(request, next); });
    stores().lose_writes([this] { return faulty_ && roll() < kLostWrite; });
    publish_resources("1");
  }

  // Every finding, each with the seed that replays it.
  std::vector<std::string> play() {
    try {
      faulty_session();
      publish_resources("2");  // The second session updates what the first may have brought.
      faulty_session();
      logout();
      faulty_ = false;
      device_.host().filter_events({});
      stores().lose_writes({});
      clean_run();
      check_monitoring();
      check_secrets();
    } catch (const std::exception& error) {
      find(concat("an exception left the frame loop: ", error.what()));
    }
    for (const std::string& complaint : device_.host().take_complaints()) host_complaints_.insert(complaint);
    return findings_;
  }

 private:
  int roll() { return std::uniform_int_distribution<int>(0, 99)(dice_); }
  Seconds some_time(int most) {
    return Seconds(std::uniform_int_distribution<int>(0, most * 10)(dice_) / 10.0);
  }
  void find(std::string finding) {
    findings_.push_back(concat("seed ", seed_, " (", package_.name, " on ", name_of(device_.host().os()),
                               " as ", login_vendor_, "): ", finding));
  }

  // A reply's bytes may be flipped anywhere; an event's text keeps its bytes, for a flipped order id would be
  // the store's own word.
  std::string garbled(std::string text, bool may_flip = true) {
    switch (roll() % (may_flip ? 4 : 3)) {
      case 0:
        return text.substr(0, text.size() / 2);
      case 1:
        return "<html>502 Bad Gateway</html>";
      case 2:
        return R"({"code":"x","data":[],"message":null})";
      default:
        if (!text.empty()) text[static_cast<size_t>(roll()) % text.size()] ^= 0x5a;
        return text;
    }
  }

  Response faulty_reply(const Request& request, const Backend::Handler& next) {
    // Every service is reached by TLS, on the backup road too: its requests carry tokens, signatures and
    // payments, and a page may switch the road.
    if (!request.url.starts_with("https://")) findings_.push_back(concat("sent in the clear: ", request.url));
    if (!faulty_) return next(request);
    const int dice = roll();
    if (dice < kLost) {
      Response lost = Response::failure(504);
      lost.never = true;
      return lost;
    }
    if (dice < kLost + kFailed) return Response::failure(roll() < 50 ? 500 : 503);
    Response reply = next(request);
    if (dice < kLost + kFailed + kGarbled) {
      reply.body = garbled(reply.body);
    } else if (dice < kLost + kFailed + kGarbled + kCut) {
      reply.cut_after = reply.body.size() / 2;
    } else if (dice < kLost + kFailed + kGarbled + kCut + kLate) {
      reply.delay = some_time(40);
    }
    return reply;
  }

  // Events keep their names: those are the host's own. Their values may be lost, late or garbled, but a
  // garbled value never turns into a number, which could read as a success code.
  void faulty_event(Values event) {
    SandboxHost& host = device_.host();
    const int dice = roll();
    if (dice < kLost) return;
    if (dice < kLost + kGarbled && event.size() > 1) {
      const size_t spoilt = 1 + static_cast<size_t>(roll()) % (event.size() - 1);
      Values changed;
      for (size_t i = 0; i < event.size(); ++i) {
        const Value& value = event[i];
        changed.push(i != spoilt       ? value
                     : value.is_text() ? Value(garbled(value.text(), /*may_flip=*/false))
                     : roll() < 50     ? Value()
                                       : Value(map()));
      }
      event = std::move(changed);
    } else if (dice < kLost + kGarbled + kLate) {
      return host.after(some_time(20), [&host, event] { host.queue(event); });
    }
    host.queue(std::move(event));
  }

  // The player at a page: signs in on the label's account page, and pays on the payment centre's, which
  // then counts as the store that confirmed the order. Other pages are only looked at.
  void look_at(WebPage& page) {
    if (std::getenv("VUVODEZ_TEST_LOG")) std::cerr << "page: " << page.url() << '\n';
    SandboxHost& host = device_.host();
    if (page.url().starts_with(world_.backend().service<PcPayCentre>().page_url)) {
      const std::vector<Value>& orders = world_.backend().service<PcPayCentre>().orders;
      const std::string order_id = orders.empty() ? "" : to_text(orders.back()["cpOrderId"]);
      page.post(parse(R"({"type":"win_pay_center_pay_result","params":{"orderStatus":1}})"),
                page.new_callback_id());
      store_paid_.insert(order_id);
      return host.after(faulty_ ? some_time(5) : Seconds(0), [&page] { page.close(); });
    }
    if (!contains_text(page.url(), "//passport.")) return;
    const Value record = world_.backend().service<SkyrelAccounts>().sign_up("u1", "phone", "windows");
    const Value login = map({{"type", "TYPE_START"}, {"data", record}});
    page.post(map({{"chl", "lua_call"},
                   {"params", map({{"module", "vendors.skyrel_v2"},
                                   {"func", "h5_callback_login_finish"},
                                   {"params", list({login})}})}}),
              page.new_callback_id());
    host.after(faulty_ ? some_time(5) : Seconds(0), [&page] { page.close(); });
  }

  Gateway& gateway() { return device_.sdk().use<Gateway>(); }
  Resources& resources() { return device_.sdk().use<Resources>(); }
  KeyStoreService& stores() { return device_.host().service<KeyStoreService>(); }
  ChatStandIn& chat_server() { return world_.backend().service<ChatStandIn>(); }

  // Between two steps of a session: the clock may jump, a stored value may spoil, and the app may be killed,
  // which ends the session.
  bool survives_step() {
    if (!faulty_) return true;
    if (roll() < kClockJump) {
      const double hours = std::uniform_real_distribution<double>(-1, 1)(dice_);
      device_.host().shift_wall_clock(hours * kMostClockJump);
    }
    if (roll() < kSpoilt && stores().spoil(kSpoilable)) spoilt_.insert(std::string(kSpoilable));
    return roll() >= kKilled;
  }

  void prepare(Game& game) {
    game.params = parse(package_.params);
    game.vendors = parse(package_.vendors);
    device_.sdk().use<Log>().open_log(true);
  }

  // Lets the world run on a while, as a player would wait, with a frame each second that ticks chat. Once
  // the faults have stopped it waits the whole time, which is enough for any step.
  void linger(int most_seconds = 30) {
    for (Seconds left = faulty_ ? some_time(most_seconds) : Seconds(most_seconds); left > Seconds(0);
         left -= Seconds(1)) {
      world_.wait(std::min(left, Seconds(1)));
      if (is_chatting_) device_.sdk().use<RoleChat>().tick();
    }
  }

  // Calls a one-shot callback's spy later, to check that it was called at most once.
  Callback once(std::string what) {
    const Spy spy;
    once_spies_.emplace_back(std::move(what), spy);
    return spy.callback();
  }
  void check_once() {
    for (const auto& [what, spy] : once_spies_) {
      if (spy.count() > 1) find(concat(what, " was answered ", spy.count(), " times"));
    }
    once_spies_.clear();
  }

  void start(Game& game) {
    if (std::getenv("VUVODEZ_TEST_LOG")) std::cerr << "---- start\n";
    is_chatting_ = false;
    prepare(game);
    if (faulty_) device_.host().filter_events([this](Values event) { faulty_event(std::move(event)); });
    Channel& store = device_.host().service<ChannelService>().channel(package_.store);
    store.on_pay = [this, &store](const std::string& order_id, const Value&) {
      store_paid_.insert(order_id);
      store.report_paid(order_id);
    };
    game.configure();
    device_.sdk().use<Init>().init();
    linger();
    device_.sdk().use<Log>().open_log(true);  // Past the configuration, which may close it.
  }

  // The logins that the device keeps: once there, none may go, for no fault here is a status that clears
  // one. Only the vendor's own login goes with a failed login, which any failure of the exchange is too, and
  // with a logout.
  void forget_vendor_login_after_failures(const Game& game) {
    for (const Spy* listener : {&game.acquire_listener, &game.auth_listener}) {
      for (const Values& call : listener->calls()) {
        if (!call[0].is_true()) stored_.erase("vendor login");
      }
    }
  }
  // What the store holds counts as confirmed; a value that the play spoilt is no longer owed, nor is a guest
  // token that the backend never issued: a garbled reply gave it, and the SDK drops it once it is refused.
  void check_stored_logins(std::string_view when) {
    for (const auto& [name, key] : kStoredLogins) {
      if (spoilt_.erase(std::string(key))) {
        stored_.erase(std::string(name));
        continue;
      }
      const Value stored = stores().stored(key);
      if (key == "MIVO_TOKEN" && stored.truthy() && !is_issued(stored)) {
        stored_.erase(std::string(name));
        continue;
      }
      const bool is_there = stored.truthy();
      if (is_there) stored_.emplace(name);
      if (!is_there && stored_.contains(std::string(name)))
        find(concat("the stored ", name, " was lost ", when));
    }
  }
  bool is_issued(const Value& token) {
    return token.is_text() && world_.backend().service<Accounts>().owner_of(token.text()) != nullptr;
  }

  // The version of a resource in use, as the SDK reads it at a start.
  std::string in_use(std::string_view res_key) {
    return resources().get_res_state(namespace_of(res_key), res_key, {})["using_res_info"]["version"].text_or(
        "");
  }
  // A version that the SDK has put in use stays in use through every kill and restart, until a newer one.
  void check_resources_in_use(std::string_view when) {
    for (auto& [res_key, version] : in_use_) {
      if (version.empty()) continue;
      const std::string now = in_use(res_key);
      if (now < version)
        find(concat("the ", res_key, " resource in use, ", version, ", was lost ", when, ": ", now));
    }
  }
  void note_resources_in_use() {
    for (auto& [res_key, version] : in_use_) version = std::max(version, in_use(res_key));
  }

  // One run of the app: start, start-up update, login, role, chat, the game's own resource, monitoring logs,
  // payment, then a restart; the app may be killed at any step.
  void faulty_session() {
    Game game(world_, device_);
    start(game);
    check_stored_logins("at a start");
    check_resources_in_use("at a start");
    play_steps(game);
    note_tokens(game);
    check_payments(game);
    check_once();
    check_messages();
    forget_vendor_login_after_failures(game);
    check_stored_logins("in a session");
    note_resources_in_use();
    for (const Values& call : game.auth_listener.calls()) logins_ += call[0].is_true() ? 1 : 0;
    for (const Values& call : startup_complete_.calls()) updates_ += call[0].is_true() ? 1 : 0;
    if (startup_complete_.count() > 1)
      find(concat("one start-up update was answered ", startup_complete_.count(), " times"));
    for (const std::string& complaint : device_.host().take_complaints()) host_complaints_.insert(complaint);
    game.restart();
  }

  void play_steps(Game& game) {
    startup_complete_ = update_at_start_up();
    open_chat();
    linger();
    if (!survives_step()) return;
    gateway().acquire_token(login_vendor_, Value());
    linger();
    note_tokens(game);
    if (!survives_step()) return;
    if (const Value token = gateway().user_info()["token"]; token.truthy()) {
      gateway().login_with_token(Game::kServer, token);
      linger();
      if (!survives_step()) return;
    }
    if (!gateway().user_info().has("server")) return;
    gateway().set_player_info(map({{"server_id", gateway().user_info()["server"]},
                                   {"player_id", Game::kPlayerId},
                                   {"player_name", "Ada"}}),
                              Value(), Callback());
    linger();
    if (!survives_step()) return;
    if (!chat()) return;
    if (!update_own_resource()) return;
    write_monitoring_logs();
    if (!survives_step()) return;
    gateway().async_user_info(once("async_user_info's callback"));
    gateway().get_product_list(Value(), once("get_product_list's callback"));
    linger();
    if (!survives_step()) return;
    gateway().pay(Value(), kProduct, 1, Value());
    linger(400);
    if (std::getenv("VUVODEZ_TEST_LOG"))
      std::cerr << "paid: " << show(game.pay_listener.calls().empty() ? Values() : game.pay_listener.last())
                << '\n';
  }

  // --- The steps beyond the account ---

  // Publishes a version of each of the game's resources, whose files tell the version.
  void publish_resources(std::string_view generation) {
    for (const std::string_view res_key : {kStartupKey, kOwnKey}) {
      const std::string version = concat(generation, ".", res_key == kStartupKey ? "1" : "5");
      ResVersions::Files files{{"a.txt", concat(res_key, " ", version, " a")},
                               {"dir/b.txt", concat(res_key, " ", version, " ", std::string(3000, 'b'))}};
      ResVersions(world_.backend(), std::string(namespace_of(res_key)), std::string(res_key))
          .publish_origin(version, files);
      published_[std::string(res_key)] = {version, std::move(files)};
    }
  }
  std::string save_dir(std::string_view res_key) const {
    return concat(device_.host().os() == Os::kIos ? "Documents/" : "", "game_", res_key);
  }

  // The start-up update of the resource that the game names, through the first-version facade, as a game
  // that has configured the SDK itself calls it.
  Spy update_at_start_up() {
    const Spy complete;
    const Value entry = map({{"namespace", kStartupNamespace},
                             {"res_key", kStartupKey},
                             {"res_type", "bz_game"},
                             {"res_save_base_path", save_dir(kStartupKey)}});
    device_.sdk().use<ResFacade>().startup_check_update(
        list({entry}), map(), map({{"on_startup_update_complete", complete.callback()}}), Value());
    return complete;
  }

  // Role chat opens before the role comes online, and then logs in by itself.
  void open_chat() {
    chat_logins_ = Spy();
    device_.sdk().use<RoleChat>().init(map({{"on_login", chat_logins_.callback()}}));
    is_chatting_ = true;
  }
  // The role, online, writes to a friend. False when the app was killed.
  bool chat() {
    linger(15);
    if (!survives_step()) return false;
    RoleChat& role_chat = device_.sdk().use<RoleChat>();
    const std::string text = concat("hello ", ++messages_);
    const Spy sent;
    role_chat.send_text_msg(text, role_chat.personal_session_id(kFriend), sent);
    sent_.emplace_back(text, sent);
    linger(10);
    return survives_step();
  }
  // Every message that was reported sent reached the chat server.
  void check_messages() {
    std::string received;
    for (const Value& request : chat_server().requests("send")) received += show(request);
    for (const auto& [text, sent] : sent_) {
      if (sent.count() > 1) find(concat("the message \"", text, "\" was answered ", sent.count(), " times"));
      for (const Values& call : sent.calls()) {
        if (call[0].is_true() && !is_clean_run_) ++messages_sent_;
        if (call[0].is_true() && !contains_text(received, concat("\"", text, "\"")))
          find(concat("the message \"", text, "\" was reported sent, but the chat server never got it"));
      }
    }
    sent_.clear();
  }

  // The game checks its own resource, confirms the download of a newer version and puts it in use. False
  // when the app was killed.
  bool update_own_resource() {
    const Value opts = map({{"res_save_base_path", save_dir(kOwnKey)}});
    const Value using_record = resources().get_res_state(kOwnNamespace, kOwnKey, {})["using_res_info"];
    const Spy checked;
    resources().check_namespace_res_update(
        kOwnNamespace, kOwnKey, map({{"using_res_info", using_record.or_else(map())}}), opts, checked);
    linger();
    if (!survives_step()) return false;
    if (!checked.count() || !checked.last()[0].is_true() || !checked.last()[2].is_true()) return true;
    const Value version = checked.last()[3]["res_update_info"]["version"];
    const Spy done;
    resources().confirm_update_namespace_res(kOwnNamespace, kOwnKey, version, map(), opts, done, {}, {});
    linger(60);
    if (!survives_step()) return false;
    if (done.count() > 1) find(concat("one confirmed download was answered ", done.count(), " times"));
    if (done.count() && done.last()[0].is_true()) {
      resources().publish_using_res_version(kOwnNamespace, kOwnKey, version, "", "");
      note_resources_in_use();
      resources_put_in_use_ += is_clean_run_ ? 0 : 1;
    }
    return survives_step();
  }

  // The package starts up and the game writes its own records through the default logger.
  void write_monitoring_logs(std::string_view what = "a session") {
    device_.sdk().use<Apm>().init();
    linger(5);
    ApmLog& log = device_.sdk().use<ApmLog>();
    log.Error({"fault run", seed_, what});
    log.ErrorS({"player {uid} on {server}", gateway().user_info()["uid"], gateway().user_info()["server"]});
    linger(70);
  }

  void logout() {
    Game game(world_, device_);
    start(game);
    gateway().acquire_token(login_vendor_, Value());
    linger();
    gateway().logout(Value());
    linger();
    stored_.erase("vendor login");
    check_stored_logins("by a logout");
    note_tokens(game);
    check_once();
    game.restart();
  }

  // Once the faults have stopped, every step succeeds: a guest token that a garbled reply gave is refused
  // once, and the SDK then asks for a new one.
  void clean_run() {
    is_clean_run_ = true;
    Game game(world_, device_);
    prepare(game);
    game.configure();
    game.init();
    check_resources_in_use("at the clean start");
    check_clean_start_up_update();
    if (login_vendor_ == kGuestVendor && stores().stored("MIVO_TOKEN").truthy() &&
        !is_issued(stores().stored("MIVO_TOKEN"))) {
      gateway().acquire_token(login_vendor_, Value());
      world_.settle();
    }
    game.acquire(login_vendor_);
    game.login();
    if (!game.auth_listener.count() || !game.auth_listener.last()[0].is_true()) {
      find(concat("no clean login once the faults stopped: ", show(game.auth_listener.last())));
    }
    note_tokens(game);
    open_chat();
    game.enter();
    check_clean_chat();
    check_clean_own_resource();
    write_monitoring_logs("the clean run");
    for (const Value& event : Analytics(world_, device_).all()) events_.push_back(show(event));
  }

  // The files of a resource's latest version, as they lie in a folder.
  void check_files(std::string_view res_key, const std::string& folder) {
    const auto& [version, files] = published_.at(std::string(res_key));
    for (const auto& [path, bytes] : files) {
      if (sandbox::disk::read(concat(folder, "/", path)) != bytes)
        return find(concat("the ", res_key, " resource ", version, " is not whole in ", folder, ": ", path));
    }
  }
  void check_clean_start_up_update() {
    const Spy complete = update_at_start_up();
    linger(120);
    if (!complete.count() || !complete.last()[0].is_true())
      return find(concat("no clean start-up update once the faults stopped: ", show(complete.last())));
    const auto root =
        MivoResModelBase::static_get_storage_path_by_type(device_.sdk(), "internal_app_private");
    check_files(kStartupKey, concat(root.value_or(""), "/", save_dir(kStartupKey)));
  }
  void check_clean_own_resource() {
    update_own_resource();
    const Value state = resources().get_res_state(kOwnNamespace, kOwnKey, {});
    const std::string& version = published_.at(std::string(kOwnKey)).first;
    if (to_text(state["using_res_info"]["version"]) != version)
      return find(concat("the clean check and download did not put ", version, " in use: ", show(state)));
    check_files(kOwnKey, to_text(state["res_downloading_info"]["res_location"]));
  }
  void check_clean_chat() {
    const size_t sent_before = sent_.size();
    chat();
    if (!chat_logins_.count() || !chat_logins_.last()[0].is_true())
      find(concat("no clean chat login once the faults stopped: ", show(chat_logins_.last())));
    if (sent_.size() == sent_before || !sent_.back().second.count() ||
        !sent_.back().second.last()[0].is_true())
      find("no clean chat message once the faults stopped");
    check_messages();
  }

  // What reached the monitoring ingester is of its form, and the clean run's records reached the host's
  // log or the ingester.
  void check_monitoring() {
    const IngesterService& ingester = world_.backend().service<IngesterService>();
    for (const std::string& malformed : ingester.malformed())
      find(concat("the ingester refused: ", malformed));
    for (const Value& document : ingester.documents("logs")) events_.push_back(show(document));
    const std::string clean_record = concat("fault run ", seed_, " the clean run");
    const auto has_it = [&](const std::string& text) { return contains_text(text, clean_record); };
    if (std::none_of(lines_.begin(), lines_.end(), has_it) &&
        std::none_of(events_.begin(), events_.end(), has_it))
      find("the clean run's monitoring log went nowhere");
  }

  // Every payment that the game heard of as a success was made by the backend or the store, is heard once,
  // and the store confirmed as many.
  void check_payments(const Game& game) {
    for (const Values& call : game.pay_listener.calls()) {
      if (!call[0].is_true()) continue;
      const std::string order_id = to_text(call[1]);
      if (!reported_.insert(order_id).second) find(concat("order ", order_id, " was reported paid twice"));
      ++paid_;
      const bool is_known =
          world_.backend().service<OrderService>().find(order_id).truthy() || store_paid_.contains(order_id);
      // A store's report that has lost its order id still counts for the store.
      if (!is_known && !order_id.empty())
        find(concat("order ", order_id, " was reported paid, but nobody made it"));
    }
    if (reported_.size() > store_paid_.size()) {
      find(concat(reported_.size(), " payments were reported, but the store confirmed only ",
                  store_paid_.size()));
    }
  }

  void note_tokens(const Game& game) {
    for (const Values& call : game.acquire_listener.calls()) {
      if (call[0].is_true() && call[1].has_text()) secrets_.insert(call[1].text());
    }
    // The game token and the secret of the key exchange.
    for (const Values& call : game.auth_listener.calls()) {
      for (const Value& token : {call[1], call[2]}) {
        if (call[0].is_true() && token.has_text()) secrets_.insert(token.text());
      }
    }
    const Value user = gateway().user_info();
    for (const char* field : {"token", "mivo_token", "access_token"}) {
      if (user[field].has_text()) secrets_.insert(user[field].text());
    }
    if (const Value token = gateway().get_mivo_token(); token.has_text()) secrets_.insert(token.text());
  }

  // No token of the run stands in a log line or a statistics event.
  void check_secrets() {
    for (const std::string& secret : secrets_) {
      if (secret.size() < 8) continue;
      for (const std::string& line : lines_) {
        if (line.find(secret) != std::string::npos) return find(concat("a token is logged: ", line));
      }
      for (const std::string& event : events_) {
        if (event.find(secret) != std::string::npos) return find(concat("a token is in an event: ", event));
      }
    }
  }

 public:
  // What a strict host refused, which a real one may take differently; shown, not counted.
  std::set<std::string> host_complaints_;
  // What got through the faults.
  int logins_ = 0, paid_ = 0, updates_ = 0, messages_sent_ = 0, resources_put_in_use_ = 0;

 private:
  uint64_t seed_;
  const Package& package_;
  std::string_view login_vendor_;
  std::mt19937_64 dice_;
  World world_;
  Device& device_;
  bool faulty_ = !std::getenv("VUVODEZ_FAULT_FREE");
  bool is_chatting_ = false, is_clean_run_ = false;
  int messages_ = 0;
  // What the role chat's last login heard, and each message with what its sender heard.
  Spy chat_logins_, startup_complete_;
  std::vector<std::pair<std::string, Spy>> sent_;
  // The latest published version of each resource with its files, and the newest that the SDK put in use.
  std::map<std::string, std::pair<std::string, ResVersions::Files>> published_;
  std::map<std::string, std::string> in_use_{{std::string(kStartupKey), ""}, {std::string(kOwnKey), ""}};
  std::vector<std::pair<std::string, Spy>> once_spies_;
  std::set<std::string> store_paid_, reported_, secrets_;
  std::set<std::string> stored_;
  // Keys of stored values that the play spoilt.
  std::set<std::string> spoilt_;
  std::vector<std::string> lines_, events_;
  std::vector<std::string> findings_;
};

// Seeds from the environment: one to replay, a number to run, or as many as fit in a few seconds.
void run_seeds(const Package& package) {
  if (const char* one = std::getenv("VUVODEZ_FAULT_SEED")) {
    for (const std::string& finding : FaultRun(std::strtoull(one, nullptr, 10), package).play())
      ADD_FAILURE() << finding;
    return;
  }
  const char* count = std::getenv("VUVODEZ_FAULT_SEEDS");
  const uint64_t seeds = count ? std::strtoull(count, nullptr, 10) : 1u << 30;
  const auto until = Stopwatch::now() + std::chrono::seconds(3);
  std::set<std::string> complaints;
  const char* first = std::getenv("VUVODEZ_FAULT_FIRST");
  const uint64_t from = first ? std::strtoull(first, nullptr, 10) : 1;
  uint64_t seed = from, failed = 0, logins = 0, paid = 0, updates = 0, messages = 0, resources = 0;
  for (; seed < from + seeds && (count || Stopwatch::now() < until); ++seed) {
    SCOPED_TRACE(concat("seed ", seed));
    FaultRun run(seed, package);
    const std::vector<std::string> findings = run.play();
    complaints.insert(run.host_complaints_.begin(), run.host_complaints_.end());
    logins += run.logins_;
    paid += run.paid_;
    updates += run.updates_;
    messages += run.messages_sent_;
    resources += run.resources_put_in_use_;
    failed += findings.empty() ? 0 : 1;
    for (const std::string& finding : findings) ADD_FAILURE() << finding;
  }
  std::cout << package.name << ": " << seed - from << " seeds from " << from << ", " << failed
            << " with findings; " << logins << " logins, " << paid << " payments, " << updates
            << " start-up updates, " << messages << " chat messages and " << resources
            << " resource versions put in use got through the faults\n";
  for (const std::string& complaint : complaints) std::cout << "  the host refused: " << complaint << '\n';
}

TEST(FaultRun, AnOverseasPackageSurvivesItsWorld) { run_seeds(kOverseas); }

TEST(FaultRun, AHomeMarketPackageSurvivesItsWorld) { run_seeds(kHomeMarket); }

TEST(FaultRun, APcPackageSurvivesItsWorld) { run_seeds(kPc); }

}  // namespace
}  // namespace vuvodez::test
