/*
 * Turns failures into a count, a log entry and a crash report, and shuts the package down when
 * they pile up. load() creates the counter that handle_err() adds to and reads, so it has to run
 * first. At the limit handle_err() clears the initialised flag and calls the stoppers handed in by
 * the periodic workers. The same flag then decides whether report_crash() sends the failure over
 * HTTP.
 */
#include "vuvodez/apm/error/err_utils.h"

#include <exception>

#include "vuvodez/apm/common/global.h"
#include "vuvodez/apm/common/json_utils.h"
#include "vuvodez/apm/common/tb_utils.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/apm/label/labeler.h"
#include "vuvodez/apm/stats/self_stats.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "apm_err_utils";
constexpr std::string_view kCrashPath = "/v1/report_dorix_crash";

}  // namespace

void ErrUtils::load() { use<SelfStats>().new_counter(kExceptionTimes, true); }

void ErrUtils::init() {
  // The stored function refers to this object, so it must not be called after the module is gone.
  use<Configurator>().set_hanlder_err_fn([this](std::string_view error) { handle_err(error); });
}

void ErrUtils::stop_periodic_work() const {
  // A stopper that was never handed in is an empty std::function, and calling one throws, hence
  // the tests.
  if (collect_stopper_) collect_stopper_();
  if (report_stopper_) report_stopper_();
}

void ErrUtils::handle_err(std::string_view error) {
  Log& log = use<Log>();
  SelfStats& stats = use<SelfStats>();
  stats.add(kExceptionTimes, 1);
  // The count is raised before it is compared, so failures one to four are logged and reported,
  // and the fifth shuts down. A sixth before the counter is cleared enters this branch again, so
  // stoppers must bear repeated calls.
  if (stats.value(kExceptionTimes) >= MAX_TOLERANT_EXCEPTION_COUNT) {
    log.error(kTag, "too many exceptions occur,ready to shutdown dorix...");
    try {
      // The flag is cleared before the stoppers run, so it stays cleared even if one of them
      // throws.
      use<ApmGlobal>().set_dorix_sdk_initialized(false);
      stop_periodic_work();
    } catch (const std::exception&) {
      // A failing stopper must not keep the rest of the shutdown from the caller.
    }
  }
  const std::string stack_info = concat("Executing function error. Error: ", error, ". Traceback:\n",
                                        use<TbUtils>().get_traceback_info());
  log.error(kTag, stack_info);
  // Read again after the shutdown branch, so the failure that reaches the limit is logged but not
  // sent.
  if (use<ApmGlobal>().is_dorix_sdk_initialized()) report_crash(stack_info, stats.value(kExceptionTimes));
}

void ErrUtils::report_crash(const std::string& stack_info, double count) {
  Log& log = use<Log>();
  const Value server = use<Configurator>().get_ingester_server();
  // Problems met while reporting are logged here and not passed to handle_err(), so they do not
  // add to the count.
  if (!server.has_text()) return log.error(kTag, "cannot get ingester_server from conf");
  const Value body = map({{"err_stack_info", stack_info}, {"exception_count", count}});
  const Value resource = use<Labeler>().get_resource();
  if (resource.is_table() && !resource.empty()) body.set("resource", resource);
  JsonUtils& codec = use<JsonUtils>();
  std::optional<std::string> text = codec.encode(body);
  if (!text) return log.error(kTag, "report_dorix_crash err ", ",status:", -1, " body:", "");
  const Value timeout = use<Configurator>().get(CATEGORY_LABELER, "http_post_timeout", 10);
  use<HttpClient>().post(concat(server.text(), kCrashPath), map({{"timeout", timeout}}), CT_JSON, *text,
                         [this](const Value& response) {
                           // A nil response is ignored without a log entry. Otherwise any status
                           // but 200 is logged twice, once as debug and once as an error.
                           if (response.is_nil()) return;
                           Log& log = use<Log>();
                           const Value status = response["status"];
                           log.debug(kTag, " report_dorix_crash status=", status, " body:", response["body"]);
                           if (status != 200) {
                             log.error(kTag, "report_dorix_crash err ", ",status:", status,
                                       " body:", response["body"]);
                           }
                         });
}

void ErrUtils::describe(Exports& exports) {
  exports.constant("MAX_TOLERANT_EXCEPTION_COUNT", MAX_TOLERANT_EXCEPTION_COUNT);
  exports.function("handle_err", [this](const Value& error) { handle_err(to_text(error)); });
  exports.function("init", &ErrUtils::init);
  // A setter ignores anything that is not a function.
  const auto stopper = [](const Value& given) { return [function = given.callback()] { function(); }; };
  // The helper is captured by copy because it is local to describe(), while the exported function
  // is called later.
  exports.function("set_collect_stopper", [this, stopper](const Value& given) {
    if (given.is_callback()) set_collect_stopper(stopper(given));
  });
  exports.function("set_report_stopper", [this, stopper](const Value& given) {
    if (given.is_callback()) set_report_stopper(stopper(given));
  });
}

}  // namespace vuvodez
