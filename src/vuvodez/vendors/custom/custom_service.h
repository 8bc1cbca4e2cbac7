// `custom.vuvodez_custom_service`: opens the customer-service desk of whichever vendor has one.
#pragma once

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class Vendor;

class CustomService final : public Module {
 public:
  explicit CustomService(Sdk& sdk);

  bool can_show_custom_service() { return find_vendor() != nullptr; }
  // (params {orientation: "portrait" unless given, "landscape" or "sensor"}, cb). The vendor answers; without
  // one, cb(false, code, message).
  Hookable<void(const Value&, Callback)> show_custom_service;

  void describe(Exports& exports) override;

 private:
  Vendor* find_vendor();
  void show(const Value& params, Callback cb);
};

}  // namespace vuvodez
