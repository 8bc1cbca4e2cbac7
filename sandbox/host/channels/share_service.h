// Where shares end: Android's intents, the iOS share sheet and pasteboard, a PC's save-as dialog, and the
// availability answers of the native share SDKs.
#pragma once

#include <utility>
#include <vector>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class ShareService final : public HostService {
 public:
  using HostService::HostService;
  void install() override;

  // The intents, the share-sheet records, or {file_path} for each save-as, so far.
  const std::vector<Value>& shares() const { return shares_; }
  // What the OS answers from now on; {succ = true} at first. A PC returns the `code`.
  void answer_with(Value reply) { reply_ = std::move(reply); }

 private:
  void install_share_sdks();

  std::vector<Value> shares_;
  Value reply_ = map({{"succ", true}});
};

}  // namespace vuvodez::sandbox
