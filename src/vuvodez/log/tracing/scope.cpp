#include "vuvodez/log/tracing/scope.h"

#include <utility>

namespace vuvodez {

MivoScope::MivoScope(MivoScopeManager& manager, SpanPtr span, std::shared_ptr<MivoScope> previous)
    : manager_(manager), span_(std::move(span)), previous_(std::move(previous)) {}

void MivoScope::close() {
  if (manager_.current_.get() == this) manager_.current_ = std::move(previous_);
}

std::shared_ptr<MivoScope> MivoScopeManager::activate(SpanPtr span) {
  current_ = std::make_shared<MivoScope>(*this, std::move(span), current_);
  return current_;
}

SpanPtr MivoScopeManager::active_span() const { return current_ ? current_->span() : nullptr; }

}  // namespace vuvodez
