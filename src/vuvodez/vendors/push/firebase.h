// `vendors.firebase`, the vendor "FIREBASE": cloud messaging and analytics. It binds the messaging token and
// subscribes topics as the session, the role, the language and the region change. Once the gateway and the
// push front have both started, it hands notifications to the game's handlers.
//
// The custom tags of FirebaseTopics are exported under the same name.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vuvodez/vendors/attribution/attribution_media.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

inline constexpr std::string_view kFirebaseLogTag = "v_firebase#";

class Firebase final : public Vendor, public AttributionMedia {
 public:
  // Takes analytics events and the sender-id query, whichever channel carries the messaging.
  static constexpr std::string_view CHANNEL = "FIREBASE";

  explicit Firebase(Sdk& sdk);

  // Hands the option `config` to the native SDK. Never fails.
  void init(const VendorOptions& opt, const Callback& cb) override;
  void set_handlers(const Value& handlers) override { handlers_ = handlers; }

  // For a channel whose own SDK includes the messaging: tokens, topics and events go through it from now on.
  void set_native_vendor(std::string_view vendor_name) { native_vendor_ = vendor_name; }
  // A command of that channel: cb(true, body) or cb(false, code, body); a PC answers
  // cb(false, -1, {msg}).
  void ask_native(std::string_view command, const Value& params, Callback cb);

  void bind_account(const Value& account_id) override;
  void bind_player_id(const Value& player_id) override;
  void bind_server_id(const Value& server_id) override;

  // Names and parameters are listed in firebase_events.h. Sends nothing under limited data use.
  void commit_event(const Value& event_name, const Value& params = {}, const Value& options = {}) override;
  // "" until the native SDK has told it.
  std::string app_instance_id() const { return app_instance_id_; }

  void describe(Exports& exports) override;

 private:
  using Subscriptions = std::vector<std::pair<std::string, Callback>>;

  Subscriptions followed_topics();
  void ask_notification_permission();
  void start_native(const Value& config);
  void on_component_started();
  void attach();
  void on_player_token();
  void on_register(const Value& user);
  void on_event(std::string_view event, const Value& body);
  void on_opened(const Value& notification);

  std::string native_vendor_{CHANNEL};
  Value handlers_;
  std::string app_instance_id_;
  int started_components_ = 0;
  bool is_attached_ = false;
  // Made once, so that a second `init` subscribes nothing twice.
  const Subscriptions subscriptions_ = followed_topics();
};

}  // namespace vuvodez
