// `vopt`: the parameters of one vendor, and the five listeners through which its adapter reports.
#pragma once

#include <string_view>
#include <utility>

#include "vuvodez/core/callback.h"

namespace vuvodez {

class VendorProxy;

// Copies share one record, and a listener is looked up when it is called: a vendor parameter or a proxy may
// have replaced it. An absent listener is skipped.
class VendorOptions {
 public:
  VendorOptions() = default;
  explicit VendorOptions(Value record, VendorProxy* proxy = nullptr)
      : record_(std::move(record)), proxy_(proxy) {}

  Value operator[](std::string_view parameter) const { return record_[parameter]; }
  // Nil before the adapter's `init`.
  const Value& record() const { return record_; }
  // The umbrella's login proxy in front of the adapter, if any.
  VendorProxy* proxy() const { return proxy_; }

  // (true, outsource, info) or (false, {code, msg, ...}).
  template <class... A>
  void auth_listener(A&&... args) const {
    record_["auth_listener"].callback()(std::forward<A>(args)...);
  }
  // (true, order id, ext) or (false, order id, {code, msg, ext}).
  template <class... A>
  void pay_listener(A&&... args) const {
    record_["pay_listener"].callback()(std::forward<A>(args)...);
  }
  // The player changed account inside the outside SDK.
  void switch_listener(const Value& outsource, const Value& info) const {
    record_["switch_listener"].callback()(outsource, info);
  }
  void logout_listener(const Value& ext = {}) const { record_["logout_listener"].callback()(ext); }
  void exit_listener(const Value& succ) const { record_["exit_listener"].callback()(succ); }

 private:
  Value record_;
  VendorProxy* proxy_ = nullptr;
};

}  // namespace vuvodez
