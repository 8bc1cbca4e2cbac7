// `vendors.reyun`, the vendor "REYUN": the Reyun SDK, which follows the SDK's analytics topics one for one.
// Account and order ids go out hashed.
#pragma once

#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class Reyun final : public Vendor {
 public:
  explicit Reyun(Sdk& sdk);

  // Never fails.
  void init(const VendorOptions& opt, const Callback& cb) override;
  void commit_event(const Value& event_name, const Value& params, const Value& options) override;

 private:
  void cast(std::string_view command, const Value& params);
  bool is_following_ = false;
};

}  // namespace vuvodez
