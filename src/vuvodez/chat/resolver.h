// `vuvodez_resolve`: host-name lookups of the iOS host's asynchronous resolver as callbacks on the SDK's
// thread. Without that resolver every operation does nothing and a request never calls back. The host raises
// from `request_wait` while a lookup runs.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "vuvodez/core/module.h"

namespace vuvodez {

class Resolver final : public Module {
 public:
  // cb(true, list of {family, addr}) or cb(false, failure text or whatever the host gave).
  using Done = std::function<void(bool ok, const Value& data)>;
  static constexpr size_t MAX_LIMIT_RESOLVE_COUNT = 20;
  static constexpr double kDefaultTimeout = 10;

  using Module::Module;
  void load() override;

  bool available() const { return available_; }
  void request(const Value& hostname, std::optional<double> timeout, Done cb);
  // Polls every lookup once, adding the seconds to its waiting time.
  void wait(double seconds = 0);
  void cancel_all();

  void describe(Exports& exports) override;

 private:
  struct Lookup {
    Done cb;
    std::string hostname;
    double timeout = kDefaultTimeout;
    double time = 0;
    Value handle;
  };

  bool available_ = false;
  int64_t next_key_ = 0;
  std::map<int64_t, Lookup> pending_;
};

}  // namespace vuvodez
