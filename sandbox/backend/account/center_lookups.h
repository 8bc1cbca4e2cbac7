// The apis of the account centre and the edge service that only tell something. Each answers with its record,
// which a test may change.
#pragma once

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class CenterLookups final : public BackendService {
 public:
  using BackendService::BackendService;
  void install() override;

  const Value version_check = map({{"isNeedUpdate", 0}, {"updateType", 1}});
  const Value ip_info = map({{"ip", "192.0.2.1"}, {"country", "SG"}});
  const Value remaining_time = map({{"remainTime", 3600}});
  // The play-time poll of cloud play ({msgToken, playSeconds}) answers these {timeCtl, nextInterval, msg} in
  // turn, then the played seconds as they came.
  Value play_time_replies = list();
  Value play_time_polls = list();
  const Value pre_order = map({{"isReserveUser", false}});
  // The codes that the account page on a PC shows, with what a phone that scans one is told of it. Any other
  // code has expired.
  Value scan_codes = map();
  // The game's age rating, by the `bizId` asked for.
  const Value age_info = map(
      {{"ageInfo", map({{"ageInfoH5", "https://age.pages.example.com/mark?game=demo"}, {"ageLevel", 12}})}});
};

}  // namespace vuvodez::sandbox
