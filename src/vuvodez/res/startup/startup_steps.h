// The small steps of the start-up chain: the self-update pass, the publication of the start-up
// configuration, and the global success.
#pragma once

#include "vuvodez/res/startup/startup_res_manager.h"

namespace vuvodez {

// Nothing to do: the SDK's own code is updated by the host's entry.
class SelfUpdateStep final : public StartupStep {
 public:
  SelfUpdateStep(Sdk& sdk, StartupResManager& manager);
  void run() override;
};

// Publishes the start-up configuration and lets the game take it, once per process unless forced.
class UpdatePrepareStep final : public StartupStep {
 public:
  UpdatePrepareStep(Sdk& sdk, StartupResManager& manager);
  void run() override;

 private:
  void finish(const Value& record);

  bool prepared_ = false;
};

class ResReadyStep final : public StartupStep {
 public:
  ResReadyStep(Sdk& sdk, StartupResManager& manager);
  void run() override;
};

}  // namespace vuvodez
