#include "vuvodez/services/game_report.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/log/stat.h"

namespace vuvodez {
namespace {

constexpr std::string_view kRoleFields[] = {"report_role_id", "report_role_name"};

// A retry with the same table finds the role in `extend`, where the first call moved it.
Value extend_of(const Value& report, const Value& channels, std::string_view os) {
  const Value extend = map({{"channel_id", channels["ch"].or_if_nil("")},
                            {"sub_channel_id", channels["subCh"].or_if_nil("")},
                            {"sy", os}});
  for (const std::string_view field : kRoleFields)
    extend.set(field, report[field].or_if_nil(report["extend"][field]));
  return extend;
}

}  // namespace

void GameReport::post_game_report_content(const Value& report, const Value& cb) {
  require(report.is_table(), "report_content must be a table");
  const Callback answer = cb.callback();
  const Value extend = extend_of(report, use<Stat>().env_info()["chInfo"], name_of(os()));
  for (const std::string_view field : kRoleFields) report.erase(field);
  report.set("extend", extend);
  report.set("type", report["type"].or_if_nil(kReportType));
  report.set("feedback_type", 0);

  const Value params =
      map({{"headers", map({{"tiklo-Token", use<Profile>().get_player_token()}})}, {"acceptable", CT_JSON}});
  use<HttpClient>().post(*use<Profile>().tesh_url("submit_record"), params, CT_JSON, report,
                         [answer](const Value& response) {
                           const Value body = response["body"];
                           if (response["status"] != 200) {
                             answer(false, response["status"], "");
                           } else if (body["code"] == 0) {
                             answer(true);
                           } else {
                             answer(false, body["code"], body["message"]);
                           }
                         });
}

void GameReport::describe(Exports& exports) {
  exports.function("post_game_report_content", &GameReport::post_game_report_content);
}

}  // namespace vuvodez
