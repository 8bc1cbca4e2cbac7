// `vuvodez_game_report`: a player's report against another role, sent to the customer-service records of
// the profile service with the package's channels and the OS.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class GameReport final : public Module {
 public:
  // The classification of a report, where the game names none.
  static constexpr int kReportType = 8;

  using Module::Module;

  // report {content, report_role_id, report_role_name, email, tel, img_url, type, ...} is changed in place:
  // the reported role moves into `extend`. cb(true), or cb(false, code, message); cb may be absent.
  void post_game_report_content(const Value& report, const Value& cb);

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
