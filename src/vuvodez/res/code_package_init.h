// `vuvodez_res_manager`: the host's entry to the update of the SDK's own code package. It configures the
// SDK from the host's parameters, runs three steps one after another (initialise the update, fetch the
// gateway configuration, check and update the package), stores where the current package lies for the
// host's next start, and answers one reply record.
#pragma once

#include <memory>

#include "vuvodez/core/generation.h"
#include "vuvodez/core/module.h"
#include "vuvodez/res/flow_task.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

class CodePackageInit final : public Module {
 public:
  explicit CodePackageInit(Sdk& sdk);
  ~CodePackageInit() override;

  // cb(reply record {type, result, code, msg, data {res_updated}}) once per run.
  void init(const Value& params, Callback cb);

  void describe(Exports& exports) override;

 private:
  class Step;

  void finish(bool succ, const Value& code, const Value& msg, const Value& data = {});

  Callback reply_;
  Generation runs_;
  LazyKeyStore package_path_;
  std::unique_ptr<Step> init_step_, config_step_, check_step_;
};

}  // namespace vuvodez
