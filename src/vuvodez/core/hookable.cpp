#include "vuvodez/core/hookable.h"

namespace vuvodez {

void HookableBase::wrap(Callback hook) {
  const Callback replaced = hooked_ ? hooked_ : Callback([this](Args args) { return apply_unhooked(args); });
  hooked_ = [hook = std::move(hook), replaced](Args args) {
    Values all{replaced};
    all.append(args);
    return hook.apply(all);
  };
}

Values HookableBase::apply(Args args) const { return hooked_ ? hooked_.apply(args) : apply_unhooked(args); }

}  // namespace vuvodez
