/*
 * Turns the account, order and exit topics, and custom events, into commands on one native
 * channel. The first `init` sends the configuration and then subscribes; a later `init` sends the
 * configuration again and leaves the subscriptions alone. The ids pass through `hashed_id` before
 * they enter a command, while product info and event parameters go out as given.
 */
#include "vuvodez/vendors/attribution/reyun.h"

#include <utility>

#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/attribution/hashed_id.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kChannel = "REYUN";

}  // namespace

Reyun::Reyun(Sdk& sdk) : Vendor(sdk, std::string(kChannel), operations_of<Reyun>()) {}

void Reyun::cast(std::string_view command, const Value& params) {
  use<Zuvoze>().cast(kChannel, command, params);
}

void Reyun::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  cast("CAST_INIT", table_or_empty(opt["config"]));
  // `std::exchange` raises the flag and returns its earlier value, so a second `init` skips this
  // block; subscribing twice would send each event twice.
  if (!std::exchange(is_following_, true)) {
    // The callbacks keep the command as a view, so the callers must pass text that outlives them,
    // as the literals below do.
    const auto with_uid = [this](std::string_view command) -> Callback {
      return [this, command](const Value& user) {
        cast(command, map({{"uid", hashed_id(sdk(), user["uid"])}}));
      };
    };
    const auto with_order = [this](std::string_view command) -> Callback {
      return [this, command](const Value& order_id, const Value& product) {
        cast(command, map({{"order_id", hashed_id(sdk(), order_id)}, {"product_info", product}}));
      };
    };
    Topics& topics = use<Topics>();
    topics.subscribe(topic::analytics::REGISTER, with_uid("CAST_REGISTER"));
    topics.subscribe(topic::analytics::LOGIN, with_uid("CAST_LOGIN"));
    topics.subscribe(topic::analytics::CREATE_ORDER, with_order("CAST_CREATE_ORDER"));
    topics.subscribe(topic::analytics::PURCHASE_SUCC, with_order("CAST_PURCHASE_SUCC"));
    topics.subscribe(topic::analytics::EXIT, [this] { cast("CAST_EXIT", map()); });
  }
  cb(true);
}

void Reyun::commit_event(const Value& event_name, const Value& params, const Value& /*options*/) {
  cast("CAST_COMMIT_EVENT", map({{"event_name", event_name}, {"params", params}}));
}

}  // namespace vuvodez
