// The base of every module: a class of which an Sdk holds one object.
#pragma once

#include "vuvodez/core/callback.h"
#include "vuvodez/core/sdk.h"
#include "vuvodez/core/value.h"

namespace vuvodez {

class Exports;

class Module {
 public:
  // Constructors do nothing: the effects of loading go in `load`.
  explicit Module(Sdk& sdk) : sdk_(sdk) {}
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  virtual ~Module();

  // Runs at first use, after the object is registered, so modules may use each other in a cycle. If it
  // throws, it runs again at the next use.
  virtual void load();

  // Lists what the bridges may reach by name.
  virtual void describe(Exports& exports);

  Sdk& sdk() const { return sdk_; }

 protected:
  template <class T>
  T& use() const {
    return sdk_.use<T>();
  }
  Host& host() const { return sdk_.host(); }
  const Settings& settings() const { return sdk_.settings(); }
  Os os() const { return sdk_.os(); }
  bool on_android() const { return os() == Os::kAndroid; }
  bool on_ios() const { return os() == Os::kIos; }
  bool on_windows() const { return os() == Os::kWindows; }

 private:
  Sdk& sdk_;
};

}  // namespace vuvodez
