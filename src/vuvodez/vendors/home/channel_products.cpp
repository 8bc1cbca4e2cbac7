#include "vuvodez/vendors/home/channel_products.h"

#include "vuvodez/gateway/gateway.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_kesgames#products";
constexpr std::string_view kStatistic = "products_check";
constexpr Seconds kRetryDelay = 5s;
constexpr int kReportedFailure = 50;

}  // namespace

void ChannelProducts::start() {
  if (is_ready()) return;
  retries_.advance();
  request_times_ = 0;
  check();
}

void ChannelProducts::check() {
  const Generation::Mark run = retries_.mark();
  sdk_.use<Gateway>().product_infos_base(catalog_.vendor_key(), [this, run](bool ok, const Value& result) {
    ++request_times_;
    if (ok) {
      catalog_.adopt(result);
      sdk_.use<Stat>().stat_action(kStatistic, {}, true, map({{"request_times", request_times_}}));
      return;
    }
    if (!run.is_current()) return;
    if (sdk_.use<Gateway>().user_info().empty()) {
      return sdk_.use<Log>().warn(kTag, "no product list and no session, status: ", result);
    }
    if (request_times_ == kReportedFailure) {
      sdk_.use<Stat>().stat_action(kStatistic, {}, false, map({{"request_times", request_times_}}));
    }
    sdk_.use<Timer>().once(kRetryDelay, retries_.guard([this] { check(); }));
  });
}

}  // namespace vuvodez
