#include "vuvodez/core/module.h"

namespace vuvodez {

Module::~Module() = default;
void Module::load() {}
void Module::describe(Exports&) {}

}  // namespace vuvodez
