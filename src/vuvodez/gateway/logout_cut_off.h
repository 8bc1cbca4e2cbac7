// The callers of gateway requests in flight, which a logout cuts off: each hears its failure once, at the
// next tick, and the late reply is dropped, so that it makes no session for an account that has left.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "vuvodez/core/module.h"

namespace vuvodez {

class LogoutCutOff {
 public:
  // The failure's code is 7000002, its message "<operation> cut off by logout".
  LogoutCutOff(Sdk& sdk, std::string_view operation);

  // Follows the logouts from now on; for the owner's `load`.
  void follow();

  // Holds the caller of a request that is sent now, with the failure it hears when it is cut off.
  int64_t hold(Callback cb, Values failure);
  // Whether the reply of that request still has a caller; it has none afterwards.
  bool release(int64_t id);

  // {code 7000002, message "<operation> cut off by logout"}, for a caller that the logout cut off.
  static Value body_for(std::string_view operation);

  // The failure's {code, message}, and whether a reply is one.
  Value body() const { return body_for(operation_); }
  bool is_cut_off(const Value& reply) const;

 private:
  void cut_off();

  Sdk& sdk_;
  std::string operation_;
  std::map<int64_t, std::pair<Callback, Values>> held_;
  int64_t requests_ = 0;
};

}  // namespace vuvodez
