#include "vuvodez/core/generation.h"

namespace vuvodez {

// Marks share a list that holds one item for as long as their generation lasts.
Generation::Generation() = default;

Generation::~Generation() {
  if (!alive_.is_nil()) alive_.clear();
}

Generation::Mark Generation::mark() const {
  if (alive_.is_nil()) alive_ = list({true});
  return Mark(alive_);
}

bool Generation::Mark::is_current() const { return !alive_.empty(); }

void Generation::advance() {
  if (alive_.is_nil()) return;
  alive_.clear();
  alive_ = Value();
}

Callback Generation::guard(Callback callback) const {
  return [mark = mark(), callback = std::move(callback)](Args args) {
    return mark.is_current() ? callback.apply(args) : Values();
  };
}

}  // namespace vuvodez
