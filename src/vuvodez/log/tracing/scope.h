// The stack of active spans. It is kept for callers: a new span never takes its parent from it.
#pragma once

#include <memory>

#include "vuvodez/log/tracing/span.h"

namespace vuvodez {

class MivoScopeManager;

// It must not be closed once its manager is gone.
class MivoScope {
 public:
  MivoScope(MivoScopeManager& manager, SpanPtr span, std::shared_ptr<MivoScope> previous);

  const SpanPtr& span() const { return span_; }
  // Makes the scope before this one current again. Does nothing unless this one is current.
  void close();

 private:
  MivoScopeManager& manager_;
  SpanPtr span_;
  std::shared_ptr<MivoScope> previous_;
};

class MivoScopeManager {
 public:
  std::shared_ptr<MivoScope> activate(SpanPtr span);
  // Null while no scope is current.
  SpanPtr active_span() const;

 private:
  friend MivoScope;
  std::shared_ptr<MivoScope> current_;
};

}  // namespace vuvodez
