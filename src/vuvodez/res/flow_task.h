// A step of a chain of responsibility: the start-up update and the code-package update both run as a fixed
// chain of such steps, each of which hands over to its successor when it has done its work.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/sdk.h"

namespace vuvodez {

class Handler {
 public:
  Handler(Sdk& sdk, std::string tag) : sdk_(sdk), tag_(std::move(tag)) {}
  Handler(const Handler&) = delete;
  Handler& operator=(const Handler&) = delete;
  virtual ~Handler() = default;

  const std::string& get_tag() const { return tag_; }
  // The step that `run_next` runs; null ends the chain.
  void set_successor(Handler* successor) { successor_ = successor; }

  // A step that does not override it only says so, and the chain stops there.
  virtual void run();
  // Runs the successor, if there is one.
  void run_next();

 protected:
  Sdk& sdk() const { return sdk_; }

 private:
  Sdk& sdk_;
  std::string tag_;
  Handler* successor_ = nullptr;
};

}  // namespace vuvodez
