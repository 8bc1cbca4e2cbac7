// What the tests of the advertising, attribution and service adapters share.
#pragma once

#include <string_view>

#include "sandbox/host/channel_service.h"
#include "sandbox/host/sample_package.h"
#include "tests/support/analytics.h"
#include "tests/support/game.h"
#include "vuvodez/core/text.h"

namespace vuvodez::test {

// Packages the vendors with the gateway, which initialises them.
inline void package_vendors(Game& game, SandboxHost& host, std::initializer_list<std::string_view> keys) {
  game.vendors = map();
  for (std::string_view key : keys) {
    host.service<SamplePackage>().add_sdk(key);
    game.vendors.set(key, map());
  }
}

inline Channel& channel(SandboxHost& host, std::string_view name) {
  return host.service<ChannelService>().channel(name);
}

// The params of every call of that code on the channel.
inline std::vector<Value> sent(SandboxHost& host, std::string_view name, std::string_view code) {
  std::vector<Value> params;
  for (const ChannelCall& call : channel(host, name).calls(code)) params.push_back(call.params);
  return params;
}

// The sub-parameters of the quality events of that name.
inline std::vector<Value> quality_events(Analytics& analytics, std::string_view name) {
  std::vector<Value> events;
  for (const Value& event : analytics.events(name)) events.push_back(event["sub_params"]);
  return events;
}

}  // namespace vuvodez::test
