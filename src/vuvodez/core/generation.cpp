#include "vuvodez/core/generation.h"

namespace vuvodez {

// Marks share a list that holds one item for as long as their generation lasts.
Generation::Generation() : alive_(list({true})) {}

Generation::~Generation() { alive_.clear(); }

bool Generation::Mark::is_current() const { return !alive_.empty(); }

void Generation::advance() {
  alive_.clear();
  alive_ = list({true});
}

Callback Generation::guard(Callback callback) const {
  return [mark = mark(), callback = std::move(callback)](Args args) {
    return mark.is_current() ? callback.apply(args) : Values();
  };
}

}  // namespace vuvodez
