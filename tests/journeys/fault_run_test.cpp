// A studio's game in a hostile world. Each seed plays start-up, login, payment, logout and a restart of the
// app while the backend's replies and the host's events come late, out of order, broken, garbled or not at
// all, the app is killed at any step, the device's clock jumps by hours, and the key store loses writes and
// spoils stored values; then the faults stop and a clean login must succeed. Whatever goes wrong is told with
// its seed:
//
//   VUVODEZ_FAULT_SEEDS=10000 build/test/bin/journeys_tests --gtest_filter='*FaultRun*'
//   VUVODEZ_FAULT_FIRST=5001 ...     starts from that seed
//   VUVODEZ_FAULT_SEED=4711 ...      replays one seed
//   VUVODEZ_FAULT_FREE=1 ...         plays the journeys without faults
#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/backend/gateway/order_service.h"
#include "sandbox/host/channel_service.h"
#include "sandbox/host/channels/kesgames_sdk.h"
#include "sandbox/host/key_store_service.h"
#include "sandbox/host/log_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/support/analytics.h"
#include "tests/support/game.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/session.h"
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

// A package as a studio ships it: what goes into it, what the game gives `config` and `init`, the vendor of
// its login, and the store's channel that takes its payments.
struct Package {
  std::string_view name;
  std::vector<Os> systems;
  std::function<void(SamplePackage&)> pack;
  std::string_view params, vendors;
  std::string_view login_vendor, store;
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
    "FB",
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
    kKesgamesChannel,
    kKesgamesChannel,
};

const Package kPc{
    "pc",
    {Os::kWindows},
    [](SamplePackage& package) {
      package.add_sdk(kKesgamesChannel, {"ACCOUNT", "PAY"});
    },
    "{}",
    R"({"KESGAMES":{}})",
    "guest",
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
        dice_(seed),
        world_(Clock::Kind::kVirtual, seed),
        device_(world_.add_device({.os = package.systems[seed % package.systems.size()]})) {
    package.pack(device_.host().service<SamplePackage>());
    device_.host().service<LogService>().on_line([this](const LogService::Line& line) {
      lines_.push_back(concat(line.text, ' ', line.record));
      if (std::getenv("VUVODEZ_TEST_LOG")) std::cerr << line.text << '\n';
    });
    world_.backend().add_filter(
        [this](const Request& request, const Backend::Handler& next) { return faulty_reply(request, next); });
    stores().lose_writes([this] { return faulty_ && roll() < kLostWrite; });
  }

  // Every finding, each with the seed that replays it.
  std::vector<std::string> play() {
    try {
      faulty_session();
      faulty_session();
      logout();
      faulty_ = false;
      device_.host().filter_events({});
      stores().lose_writes({});
      clean_login();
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
    findings_.push_back(
        concat("seed ", seed_, " (", package_.name, " on ", name_of(device_.host().os()), "): ", finding));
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

  Gateway& gateway() { return device_.sdk().use<Gateway>(); }
  KeyStoreService& stores() { return device_.host().service<KeyStoreService>(); }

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

  // Lets the world run on a while, as a player would wait.
  void linger(int most_seconds = 30) { world_.wait(some_time(most_seconds)); }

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
  // What the store holds counts as confirmed; a value that the play spoilt is no longer owed.
  void check_stored_logins(std::string_view when) {
    for (const auto& [name, key] : kStoredLogins) {
      if (spoilt_.erase(std::string(key))) {
        stored_.erase(std::string(name));
        continue;
      }
      const bool is_there = stores().stored(key).truthy();
      if (is_there) stored_.emplace(name);
      if (!is_there && stored_.contains(std::string(name)))
        find(concat("the stored ", name, " was lost ", when));
    }
  }

  // One run of the app: start, login, role, payment, then a restart; the app may be killed at any step.
  void faulty_session() {
    Game game(world_, device_);
    start(game);
    check_stored_logins("at a start");
    play_steps(game);
    note_tokens(game);
    check_payments(game);
    check_once();
    forget_vendor_login_after_failures(game);
    check_stored_logins("in a session");
    for (const Values& call : game.auth_listener.calls()) logins_ += call[0].is_true() ? 1 : 0;
    for (const std::string& complaint : device_.host().take_complaints()) host_complaints_.insert(complaint);
    game.restart();
  }

  void play_steps(Game& game) {
    gateway().acquire_token(package_.login_vendor, Value());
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

  void logout() {
    Game game(world_, device_);
    start(game);
    gateway().acquire_token(package_.login_vendor, Value());
    linger();
    gateway().logout(Value());
    linger();
    stored_.erase("vendor login");
    check_stored_logins("by a logout");
    note_tokens(game);
    check_once();
    game.restart();
  }

  void clean_login() {
    Game game(world_, device_);
    prepare(game);
    game.configure();
    game.init();
    game.acquire(package_.login_vendor);
    game.login();
    if (!game.auth_listener.count() || !game.auth_listener.last()[0].is_true()) {
      find(concat("no clean login once the faults stopped: ", show(game.auth_listener.last())));
    }
    note_tokens(game);
    for (const Value& event : Analytics(world_, device_).all()) events_.push_back(show(event));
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
  int logins_ = 0, paid_ = 0;

 private:
  uint64_t seed_;
  const Package& package_;
  std::mt19937_64 dice_;
  World world_;
  Device& device_;
  bool faulty_ = !std::getenv("VUVODEZ_FAULT_FREE");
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
  uint64_t seed = from, failed = 0, logins = 0, paid = 0;
  for (; seed < from + seeds && (count || Stopwatch::now() < until); ++seed) {
    SCOPED_TRACE(concat("seed ", seed));
    FaultRun run(seed, package);
    const std::vector<std::string> findings = run.play();
    complaints.insert(run.host_complaints_.begin(), run.host_complaints_.end());
    logins += run.logins_;
    paid += run.paid_;
    failed += findings.empty() ? 0 : 1;
    for (const std::string& finding : findings) ADD_FAILURE() << finding;
  }
  std::cout << package.name << ": " << seed - from << " seeds from " << from << ", " << failed
            << " with findings; " << logins << " logins and " << paid << " payments got through the faults\n";
  for (const std::string& complaint : complaints) std::cout << "  the host refused: " << complaint << '\n';
}

TEST(FaultRun, AnOverseasPackageSurvivesItsWorld) { run_seeds(kOverseas); }

TEST(FaultRun, AHomeMarketPackageSurvivesItsWorld) { run_seeds(kHomeMarket); }

TEST(FaultRun, APcPackageSurvivesItsWorld) { run_seeds(kPc); }

}  // namespace
}  // namespace vuvodez::test
