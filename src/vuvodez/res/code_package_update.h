// `vuvodez_vesk_update`: keeps the SDK's own code package up to date from the resource-publishing service.
// A newer published package is downloaded through the custom-resource facade, checked against its list's
// digest and unzipped into a version directory of its own, which the host loads at its next start; the
// running code is never replaced. Android and iOS only, where the host handles file caches and the
// configuration centre switches it on.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vuvodez/core/module.h"

namespace vuvodez {

class CodePackageUpdate final : public Module {
 public:
  static constexpr std::string_view RES_KEY = "vuvodez_vesk";
  // The key names of a legacy record, as `vuvodez_res` and this module export them.
  static Value legacy_config_keys();

  using Module::Module;

  // cb(true), always; the second call does nothing else.
  void init(Callback cb = {});
  // cb(true, {key, version, res_updated}) or cb(false, code, message[, record]).
  void res_update(const Value& res_key, Callback cb = {});
  // The directory of the current package (relative to the documents on iOS), or nothing for the packaged
  // code.
  Value get_res_location();
  Value get_bundle_res_info();

  void describe(Exports& exports) override;

 private:
  using Answer = std::function<void(Args)>;

  Value packaged_version() const;
  bool is_switched_on();
  void check_cache_res_state();
  void set_current(const Value& key, const Value& version);
  void handle_namespace(const Value& record, const Answer& answer);
  void decide(const Value& entry, const Answer& answer);
  void update(const Value& entry, const Value& package);
  void apply(const Value& entry, const Value& package, const Value& location, const Value& res_state,
             const Callback& apply_cb);
  void stat(std::string_view action, const Value& result = {});

  bool initialised_ = false;
  Value current_;
  std::set<std::string> in_flight_;
  std::set<std::string> changed_;
  // A check that the fetch has not answered waits here until the update in flight ends; the latest check
  // stays even once answered, so that an update that a later poll brings replies to it.
  struct Pending {
    Callback cb;
    std::shared_ptr<bool> answered;
  };
  std::vector<Pending> pending_;
  Callback on_record_;
};

}  // namespace vuvodez
