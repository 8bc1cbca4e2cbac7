// The adapter of the analytics SDK: a native one on phones, JfWindows on a PC. It keeps that SDK informed of
// account, role, package and endpoint, and holds events back, in order, until its first `init`.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "vuvodez/log/jf/event_names.h"
#include "vuvodez/log/jf/held_events.h"
#include "vuvodez/runtime/value_stores.h"
#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class Jf final : public Vendor {
 public:
  explicit Jf(Sdk& sdk);
  void load() override;

  // Reads `debug`, `white_privacy_fields` and `open_pre_order`, and always answers cb(true) at once. Each
  // call initialises the SDK again and sends "sdk.startup".
  void init(const VendorOptions& opt, const Callback& cb) override;

  // Writes `trace_id`, `trace_uptime` and the texts of both options (OPTION_KEY) into the params. An event
  // whose name is no text is refused with a warning.
  void commit_event(const Value& event_name, const Value& params = {}, const Value& options = {}) override;

  // What `commit_event` writes into an event's params for these options, each value read from its source in
  // the same order, for a caller that puts them in with fields of its own and then hands the event, with its
  // text name, to `commit_filled_event`.
  struct Additions {
    Value trace_id, trace_uptime, is_upload_now, is_priority_high;
  };
  Additions additions(const Value& options);
  void commit_filled_event(const Value& event_name, const Value& filled, const Value& options);
  // Whether events are held back until `init`. While they are, an event whose params are made only for it is
  // held with `hold_fields`, from the fields its params would have, in their order, without the map.
  bool holds_events() const { return !is_initialised_; }
  // A field of such params: its key written as JSON, with the colon after it, and its value.
  struct HeldField {
    std::string_view key_json;
    const Value& value;
  };
  // The params begin with the fields `first`, whose keys none of `params` has.
  void hold_fields(const Value& event_name, std::span<const Field> first,
                   std::initializer_list<HeldField> params, const Value& options);
  // Sends what was held back, even before `init`.
  void flush_cached_events();

  // Nil while the device id is unknown.
  Value get_trace_id();
  // A PC sends no start-up, install or heartbeat event from now on.
  void disable_pc_media_event();

  void describe(Exports& exports) override;

 private:
  void init_sdk();
  Value init_record();
  Value privacy_fields();
  void follow_topics();
  void follow_package();

  void on_config_changed();
  void on_package_change(const Value& change);
  void on_gateway_inited();
  void check_pre_order();
  void update_account(const Value& user);
  void update_role(const Value& role);
  void update_data(const Value& record);
  void update_device_info(const Value& package);

  // The text of an option as the analytics SDK reads it: "nil" when it is not truthy, else its text.
  Value option_text(const Value& option) const;
  void hold(const Value& event_name, const Value& params, const Value& options);
  // Holds the event written in `held_text_`.
  void push_held_text();
  void send(std::string_view operation, const Value& event);
  void cast(std::string_view operation, const Value& record);

  // The texts that every event carries, made once, so that an event adds no copies of them.
  struct Texts {
    Value trace_id = "trace_id";
    Value trace_uptime = "trace_uptime";
    Value is_upload_now = OPTION_KEY::IS_UPLOAD_NOW;
    Value is_priority_high = OPTION_KEY::IS_PRIORITY_HIGH;
    Value nil_text = "nil";
    Value true_text = "true";
  };
  const Texts keys_;
  bool is_initialised_ = false;
  // A package without the analytics SDK never initialises it, so what is held back must not grow without end:
  // the newest events are kept, up to this many bytes of their JSON.
  static constexpr size_t kHeldBytesLimit = 64 * 1024;
  HeldEvents held_events_{kHeldBytesLimit};
  // Where an event is written before it is held or cast, kept from one event to the next.
  std::string held_text_;
  bool is_dropping_events_ = false;
  double load_clock_ = 0;
  Value endpoint_base_;
  Value last_uid_;
  Callback package_listener_;
  LazyKeyStore pre_order_status_{sdk(), "MIVO_STAT_PRE_ORDER_STATUS", {.permanent = false}};
};

}  // namespace vuvodez
