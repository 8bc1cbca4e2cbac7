// `vendors.push`, the vendor "PUSH": drives the native push SDK and the maker's push service. It binds and
// tags the device as the session and the role change, and once the push front is initialised it hands the
// SDK's events to the game's handlers.
//
// NativePush, PushBindings and PushTags are exported under the same name.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class OwnPush final : public Vendor {
 public:
  explicit OwnPush(Sdk& sdk);

  // Never fails.
  void init(const VendorOptions& opt, const Callback& cb) override;
  void set_handlers(const Value& handlers) override;

  void bind_account(const Value& account_id) override;
  void bind_player_id(const Value& player_id) override;
  void bind_server_id(const Value& server_id) override;

  void describe(Exports& exports) override;

 private:
  using Subscriptions = std::vector<std::pair<std::string_view, Callback>>;

  Subscriptions binding_road();
  void attach();
  void on_event(std::string_view event, const Value& body);
  void on_opened(const Value& notification);
  void open_community(const Value& payload);

  Value handlers_;
  // Made once, so that a second `init` subscribes nothing twice.
  const Subscriptions subscriptions_ = binding_road();
  const Callback attach_ = [this] { attach(); };
};

}  // namespace vuvodez
