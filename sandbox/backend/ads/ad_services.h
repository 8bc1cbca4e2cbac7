// The ad server, Apple's attribution service, the help centre's address service and the platform's log and
// user services, as far as the advertising, attribution and service adapters reach them.
#pragma once

#include <string>
#include <vector>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

// "/client_api/": the ads of a player, an order for each view, and the settling of a watched one. Every call
// needs a player token.
class AdServerService final : public BackendService {
 public:
  using BackendService::BackendService;
  void install() override;

  // The listed ads {id, type}; an ad's service is "unity" unless `services` names another.
  Value ads = list({map({{"id", 7}, {"type", "video"}}), map({{"id", 8}, {"type", "banner"}})});
  Value services = map();
  // The order ids that were settled, in order.
  std::vector<std::string> finished;

 private:
  Value ad(const Value& id) const;
  Value orders_ = map();
  int issued_ = 0;
};

// Apple's attribution service: the record of a token that the device's Search Ads plug-in gave.
class AppleAttribution final : public BackendService {
 public:
  static constexpr std::string_view kPath = "/api/v1/";

  using BackendService::BackendService;
  void install() override;

  // The value of `attribution` in every record.
  bool attribution = true;
};

// The help centre's address service, which checks the signature of each request.
class HelpCenter final : public BackendService {
 public:
  static constexpr std::string_view kPath = "/login/helpCenterDomain";

  using BackendService::BackendService;
  void install() override;

  std::string page_url = "https://help-pages.example.com/center";
};

// The platform's log service and its account lookup, behind the platform's envelope.
class PlatformLogs final : public BackendService {
 public:
  static constexpr std::string_view kLog = "/client/log.collect.mivosdklog";
  static constexpr std::string_view kUserInfo = "/client/cddp.get.login.userinfo";

  using BackendService::BackendService;
  void install() override;

  // The uploads so far: {use_scene, data, log} with the decoded `logValue`.
  std::vector<Value> uploads;
  // What the lookup tells of every account.
  std::string active_situation = "returning";
};

}  // namespace vuvodez::sandbox
