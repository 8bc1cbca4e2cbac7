#include "vuvodez/runtime/answer_once.h"

#include "vuvodez/runtime/log.h"

namespace vuvodez {

namespace {
constexpr std::string_view kTag = "base#call";
}  // namespace

struct AnswerOnce::State {
  Sdk* sdk = nullptr;
  std::string operation;
  Callback cb;
  bool answered = false;
};

AnswerOnce::AnswerOnce(Sdk& sdk, std::string_view operation, Callback cb)
    : state_(std::make_shared<State>(State{&sdk, std::string(operation), std::move(cb)})) {}

void AnswerOnce::apply(Args args) const {
  if (!state_) return;
  if (state_->answered) {
    state_->sdk->use<Log>().warn(kTag, state_->operation, " answered again: the second answer is dropped");
    return;
  }
  state_->answered = true;
  // The callee may drop the last copy of this answer; keep the callback alive while it runs.
  const Callback cb = state_->cb;
  cb.apply(args);
}

bool AnswerOnce::answered() const { return state_ && state_->answered; }

AnswerOnce::operator bool() const { return state_ && state_->cb; }

Callback AnswerOnce::callback() const {
  return Callback([once = *this](Args args) { once.apply(args); });
}

}  // namespace vuvodez
