#include "vuvodez/account/qrcode/qr_poll.h"

#include <utility>

#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr Seconds kShortWait = 1s, kLongWait = 3s, kFastPhase = 60s;

}  // namespace

void QrPoll::start(Run run) {
  runs_.advance();
  run_ = std::move(run);
  is_on_ = true;
  wait_ = run_.starts_fast ? kShortWait : kLongWait;
  if (run_.starts_fast) sdk_.use<Timer>().once(kFastPhase, runs_.guard([this] { wait_ = kLongWait; }));
  poll();
}

void QrPoll::cancel() {
  is_on_ = false;
  sdk_.use<Topics>().publish(topic::quarvel::SCAN_QUERY_FINISH);
}

void QrPoll::poll() {
  if (is_on_ && run_.ask) run_.ask(runs_.guard([this](Args results) { on_reply(results); }));
}

void QrPoll::on_reply(Args results) {
  const bool is_ok = results[0].truthy();
  if (is_ok && !run_.is_granted(results[1])) {
    return sdk_.use<Timer>().once(wait_, runs_.guard([this] { poll(); }));
  }
  const Run ended = std::exchange(run_, {});  // Whoever hears of the end may start the next.
  cancel();
  if (is_ok) return ended.on_granted(results[1]);
  ended.on_failure.apply(results);
}

}  // namespace vuvodez
