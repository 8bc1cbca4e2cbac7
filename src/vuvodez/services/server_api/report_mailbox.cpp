#include "vuvodez/services/server_api/report_mailbox.h"

#include "vuvodez/core/exports.h"

namespace vuvodez {
namespace {
constexpr ServerApiOptions kAsPlayer{.use_tiklo_token = true};
}  // namespace

void ReportMailbox::load() { api_.emplace(sdk(), "report-mailbox"); }

void ReportMailbox::get_report_types(Callback cb) {
  api_->post("/get_report_types", {}, map(), kAsPlayer, cb);
}

void ReportMailbox::report(const Value& report_type_id, const Value& report_desc, const Value& scene,
                           const Value& suspect_info, const Value& contents, Callback cb) {
  const Value body = map({{"report_type_id", report_type_id},
                          {"report_desc", report_desc},
                          {"scene", scene},
                          {"suspect_info", suspect_info},
                          {"contents", contents}});
  api_->post("/report", {}, body, kAsPlayer, cb);
}

void ReportMailbox::describe(Exports& exports) {
  exports.function("get_report_types", &ReportMailbox::get_report_types);
  exports.function("report", &ReportMailbox::report);
}

}  // namespace vuvodez
