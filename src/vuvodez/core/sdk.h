// One Sdk owns every module and all state; several may live in one process. It runs on the thread that made
// it. The host must outlive it, and callbacks that it handed out must not be called once it is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/callback.h"
#include "vuvodez/core/time.h"

namespace vuvodez {

class Catalog;
class Host;
class Module;
class Sdk;
struct Settings;

enum class Os { kAndroid, kIos, kWindows };

// "android", "ios" or "windows".
std::string_view name_of(Os os);

// How much of one change to a file reaches the disk: all of it, a file cut to nothing where it was being
// written, or nothing at all.
enum class FileChange { kWhole, kCut, kLost };

// Where time and chance come from. Whatever is left empty is the system's own.
struct Environment {
  std::function<Seconds()> wall_clock;     // Since 1970.
  std::function<Seconds()> process_clock;  // Steady, since the start of the process.
  std::optional<uint64_t> seed;            // Of `random`; never of keys and nonces.
  // Asked before each change that the library itself makes to a file (a write, a rename, a removal): a
  // device that plays a killed app answers what is left of it. Empty: every change is whole.
  std::function<FileChange()> file_change;
};

namespace detail {

struct ModuleKind {
  Module* (*create)(Sdk&);
};

template <class T>
Module* create_module(Sdk& sdk) {
  if constexpr (std::is_abstract_v<T>) {
    return T::create(sdk).release();
  } else {
    return new T(sdk);
  }
}

template <class T>
inline constexpr ModuleKind kKindOf{&create_module<T>};

// A place of the table of modules by class: open-addressed, a power of two in size, never more than half
// full.
struct ModuleSlot {
  const ModuleKind* kind = nullptr;
  Module* module = nullptr;
  bool loaded = false;
};

// Where the search for a kind's place begins. The kinds lie side by side in memory, so their addresses give
// places side by side.
inline size_t first_slot(const ModuleKind& kind, size_t mask) {
  return reinterpret_cast<uintptr_t>(&kind) / sizeof kind & mask;
}

}  // namespace detail

class Sdk {
 public:
  Sdk(Host& host, const Settings& settings, Environment environment = {});
  Sdk(const Sdk&) = delete;
  Sdk& operator=(const Sdk&) = delete;
  ~Sdk();

  // The module of that class, built and loaded at first use. For an abstract class, the one that its
  // `static std::unique_ptr<T> create(Sdk&)` chooses.
  template <class T>
  T& use() {
    const detail::ModuleKind& kind = detail::kKindOf<T>;
    for (size_t probe = detail::first_slot(kind, slot_mask_);; probe = (probe + 1) & slot_mask_) {
      const detail::ModuleSlot& slot = slots_[probe];
      if (slot.kind == &kind && slot.loaded) return static_cast<T&>(*slot.module);
      if (slot.kind == &kind || !slot.kind) return static_cast<T&>(use(kind));
    }
  }

  Host& host() const { return host_; }
  // As the host names it; any unknown name counts as iOS.
  Os os() const { return os_; }
  const Settings& settings() const;
  // The modules by dotted name.
  Catalog& catalog();

  // Has `tick` hand the host's events of that name to the callback, for the life of this Sdk.
  void register_cb(std::string_view name, Callback callback);

  // Whole seconds since 1970 on the device's clock.
  int64_t wall_time() const;
  // Whole milliseconds since 1970 on the device's clock.
  int64_t wall_millis() const;
  Seconds process_time() const;
  // What the environment lets of the next change to a file.
  FileChange file_change() const;

  // From `low` to `high` inclusive. Predictable: for ids and jitter only.
  int64_t random(int64_t low, int64_t high);
  // From the system's secure source: for keys and nonces.
  int64_t secure_random(int64_t low, int64_t high);
  // A version 4 UUID in lower case with hyphens, from the secure source.
  std::string uuid();

 private:
  struct State;
  Module& use(const detail::ModuleKind& kind);
  Module& load(const detail::ModuleKind& kind);

  // Refreshes the view of the table below after it has changed.
  void see_module_table();

  Host& host_;
  Os os_;
  std::unique_ptr<State> state_;
  // The table of modules that the state holds, seen from here so that `use` makes no call.
  const detail::ModuleSlot* slots_ = nullptr;
  size_t slot_mask_ = 0;
};

}  // namespace vuvodez
