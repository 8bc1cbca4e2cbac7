#include "vuvodez/account/qrcode/qr_poll.h"

#include <utility>

#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr Seconds kShortWait = 1s, kLongWait = 3s, kFastPhase = 60s;
constexpr std::string_view kOperation = "qrcode login";

}  // namespace

void QrPoll::start(Run run) {
  runs_.advance();
  SessionScope& scope = sdk_.use<SessionScope>();
  scope.release(held_);
  run_ = std::move(run);
  is_on_ = true;
  is_asking_ = false;
  const Value cut_off = SessionScope::cut_off_body(kOperation);
  held_ = run_.ask ? scope.hold(scope.mark(), run_.on_failure, {false, cut_off["code"], cut_off["message"]},
                                SessionScope::Bound::kSignIn)
                   : 0;
  wait_ = run_.starts_fast ? kShortWait : kLongWait;
  if (run_.starts_fast) sdk_.use<Timer>().once(kFastPhase, runs_.guard([this] { wait_ = kLongWait; }));
  poll();
}

void QrPoll::cancel() {
  is_on_ = false;
  if (!is_asking_) sdk_.use<SessionScope>().release(held_);  // A cancelled run is answered no more.
  sdk_.use<Topics>().publish(topic::quarvel::SCAN_QUERY_FINISH);
}

void QrPoll::poll() {
  if (!is_on_ || !run_.ask || is_cut_off()) return;
  is_asking_ = true;
  run_.ask(runs_.guard([this](Args results) {
    is_asking_ = false;
    on_reply(results);
  }));
}

// A run whose scope has ended, and whose caller has heard so, ends here.
bool QrPoll::is_cut_off() {
  if (sdk_.use<SessionScope>().holds(held_)) return false;
  run_ = {};
  cancel();
  return true;
}

void QrPoll::on_reply(Args results) {
  if (is_cut_off()) return;
  const bool is_ok = results[0].truthy();
  if (is_ok && !run_.is_granted(results[1])) {
    if (is_on_) return sdk_.use<Timer>().once(wait_, runs_.guard([this] { poll(); }));
    sdk_.use<SessionScope>().release(held_);  // Cancelled while it asked.
    return;
  }
  const Run ended = std::exchange(run_, {});  // Whoever hears of the end may start the next.
  sdk_.use<SessionScope>().release(held_);
  cancel();
  if (is_ok) return ended.on_granted(results[1]);
  ended.on_failure.apply(results);
}

}  // namespace vuvodez
