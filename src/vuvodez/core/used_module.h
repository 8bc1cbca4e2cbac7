// A module that code on a hot path asks for, looked up at its first use only. A module lives as long as its
// Sdk, and one whose loading failed is not kept, so it is looked up again.
#pragma once

#include "vuvodez/core/sdk.h"

namespace vuvodez {

template <class T>
class UsedModule {
 public:
  T& in(Sdk& sdk) {
    if (!module_) module_ = &sdk.use<T>();
    return *module_;
  }

 private:
  T* module_ = nullptr;
};

}  // namespace vuvodez
