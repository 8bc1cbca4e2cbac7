// The native push SDK behind "PUSH", and the cloud-messaging SDK behind "FIREBASE" and behind "VUV", whose
// SDK includes it. What they bind is the device's and outlives restarts of the app. Unscripted, every
// request succeeds and is answered at once.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class ChannelReply;
struct ChannelCall;

class PushSdks final : public HostService {
 public:
  using HostService::HostService;
  void install() override;
  void on_restart() override { held_.clear(); }

  // --- The native push SDK ---
  std::string account;  // "" when none is bound.
  std::set<std::string> aliases;
  std::map<int, std::set<std::string>> tags;  // By target.
  Value app_key = 24681357;                   // What iOS answers; Android reads its manifest.

  // --- Cloud messaging ---
  std::set<std::string> topics;
  Value token = "fcm-token-1";
  Value sender_id = "sender-77";
  Value instance_id = "instance-5";

  // The next `times` requests with that code fail.
  void fail(std::string_view code, int times = 1) { failures_[std::string(code)] += times; }
  // Answers of that code wait until `release`, which gives them in the order asked (the last first when
  // `last_first`). What an answer changes on the device changes only then.
  void hold(std::string_view code) { holding_.insert(std::string(code)); }
  void release(std::string_view code, bool last_first = false);

 private:
  // Answers after `change`, which gives the body; a scripted failure changes nothing.
  void answer(const ChannelCall& call, const ChannelReply& reply, std::function<Value()> change);
  void install_push();
  void install_messaging(std::string_view channel);

  std::map<std::string, int, std::less<>> failures_;
  std::set<std::string, std::less<>> holding_;
  std::vector<std::pair<std::string, std::function<void()>>> held_;
};

}  // namespace vuvodez::sandbox
