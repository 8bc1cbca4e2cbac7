#include "vuvodez/core/sdk.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/module.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

// The modules by class, in an open-addressed table that is never more than half full.
class ModuleTable {
 public:
  using Slot = detail::ModuleSlot;

  // Later modules may hold on to earlier ones, so they go first.
  ~ModuleTable() {
    while (!modules_.empty()) modules_.pop_back();
  }

  // The kind's slot, or the free one where it would go. Valid until the next `add`.
  Slot& find(const detail::ModuleKind& kind) {
    const size_t mask = slots_.size() - 1;
    size_t probe = detail::first_slot(kind, mask);
    while (slots_[probe].kind && slots_[probe].kind != &kind) probe = (probe + 1) & mask;
    return slots_[probe];
  }

  const Slot* slots() const { return slots_.data(); }
  size_t mask() const { return slots_.size() - 1; }

  void add(const detail::ModuleKind& kind, std::unique_ptr<Module> module) {
    find(kind) = {&kind, module.get()};
    modules_.push_back(std::move(module));
    if (2 * modules_.size() <= slots_.size()) return;
    for (const Slot& slot : std::exchange(slots_, std::vector<Slot>(2 * slots_.size()))) {
      if (slot.kind) find(*slot.kind) = slot;
    }
  }

 private:
  std::vector<Slot> slots_ = std::vector<Slot>(256);
  std::vector<std::unique_ptr<Module>> modules_;
};

Os os_of(Host& host) {
  const Value name = host.call("os").first();
  return name == "android" ? Os::kAndroid : name == "windows" ? Os::kWindows : Os::kIos;
}

Environment with_system_clocks(Environment environment) {
  using namespace std::chrono;  // NOLINT
  if (!environment.wall_clock)
    environment.wall_clock = [] { return Seconds(system_clock::now().time_since_epoch()); };
  if (!environment.process_clock) {
    environment.process_clock = [start = steady_clock::now()] {
      return Seconds(steady_clock::now() - start);
    };
  }
  return environment;
}

}  // namespace

struct Sdk::State {
  State(const Settings& given_settings, Environment given_environment)
      : settings(given_settings),
        environment(with_system_clocks(std::move(given_environment))),
        generator(environment.seed ? *environment.seed : secure_source()) {}

  const Settings settings;
  const Environment environment;
  std::random_device secure_source;
  std::mt19937_64 generator;
  TextMap<Callback> host_callbacks;
  ModuleTable modules;
  std::optional<Catalog> catalog;
};

std::string_view name_of(Os os) {
  return os == Os::kAndroid ? "android" : os == Os::kWindows ? "windows" : "ios";
}

Sdk::Sdk(Host& host, const Settings& settings, Environment environment)
    : host_(host), os_(os_of(host)), state_(std::make_unique<State>(settings, std::move(environment))) {
  see_module_table();
}

void Sdk::see_module_table() {
  slots_ = state_->modules.slots();
  slot_mask_ = state_->modules.mask();
}

Sdk::~Sdk() {
  for (const auto& [name, callback] : state_->host_callbacks) {
    if (host_.get_register_cb(name) == callback) host_.register_cb(name, {});
  }
}

Module& Sdk::use(const detail::ModuleKind& kind) {
  const ModuleTable::Slot& slot = state_->modules.find(kind);
  return slot.loaded ? *slot.module : load(kind);
}

Module& Sdk::load(const detail::ModuleKind& kind) {
  ModuleTable& modules = state_->modules;
  if (!modules.find(kind).module) {
    modules.add(kind, std::unique_ptr<Module>(kind.create(*this)));
    see_module_table();
  }
  Module& module = *modules.find(kind).module;
  modules.find(kind).loaded = true;
  try {
    module.load();
  } catch (...) {
    modules.find(kind).loaded = false;
    throw;
  }
  return module;
}

const Settings& Sdk::settings() const { return state_->settings; }

Catalog& Sdk::catalog() {
  if (!state_->catalog) list_modules(state_->catalog.emplace(*this));
  return *state_->catalog;
}

void Sdk::register_cb(std::string_view name, Callback callback) {
  state_->host_callbacks[std::string(name)] = callback;
  host_.register_cb(name, std::move(callback));
}

int64_t Sdk::wall_time() const {
  return static_cast<int64_t>(std::floor(state_->environment.wall_clock().count()));
}

int64_t Sdk::wall_millis() const {
  return static_cast<int64_t>(std::floor(state_->environment.wall_clock().count() * 1000));
}

Seconds Sdk::process_time() const { return state_->environment.process_clock(); }

FileChange Sdk::file_change() const {
  return state_->environment.file_change ? state_->environment.file_change() : FileChange::kWhole;
}

int64_t Sdk::random(int64_t low, int64_t high) {
  return std::uniform_int_distribution<int64_t>(low, std::max(low, high))(state_->generator);
}

int64_t Sdk::secure_random(int64_t low, int64_t high) {
  return std::uniform_int_distribution<int64_t>(low, std::max(low, high))(state_->secure_source);
}

std::string Sdk::uuid() {
  std::string bytes;
  while (bytes.size() < 16) {
    const uint32_t bits = state_->secure_source();
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(bits >> shift);
  }
  bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);  // The version.
  bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);  // The variant.
  std::string text = to_hex(bytes);
  for (const size_t hyphen : {8, 13, 18, 23}) text.insert(hyphen, 1, '-');
  return text;
}

}  // namespace vuvodez
