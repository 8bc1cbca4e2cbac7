// `vuvodez_report_mailbox`: the client of the service to which a player reports another player. Each call
// answers as the server-API base does: cb(true, body), cb(false, code, message, body) or
// cb(false, status, "HTTP error").
#pragma once

#include <optional>

#include "vuvodez/core/module.h"
#include "vuvodez/libs/base_api.h"

namespace vuvodez {

class ReportMailbox final : public Module {
 public:
  using Module::Module;
  void load() override;

  // The report types that the service's operators set up: [{id, name, priority}].
  void get_report_types(Callback cb);
  // Missing arguments are left out of the report.
  void report(const Value& report_type_id, const Value& report_desc, const Value& scene,
              const Value& suspect_info, const Value& contents, Callback cb);

  void describe(Exports& exports) override;

 private:
  std::optional<ServerApi> api_;
};

}  // namespace vuvodez
