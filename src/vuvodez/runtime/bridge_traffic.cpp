/*
 * Makes a statistics record and a debug record of each call, return and callback that the bridge
 * reports. count builds the statistics record and either reports it or, until the gateway has
 * initialised, leaves it in waiting_. The call data it gives back then becomes the base of the
 * debug record. With the remote switch off there are no statistics, and the debug record holds
 * just the parameters.
 */
#include "vuvodez/runtime/bridge_traffic.h"

#include <utility>

#include "vuvodez/core/tables.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {

// What tells the three sorts of record apart. The views must point to literals, because a waiting
// Record keeps the action after its Kind is gone.
struct BridgeTraffic::Kind {
  std::string_view key_prefix;
  std::string_view action;
  std::string_view id_field;
};

namespace {

constexpr std::string_view kTag = "base#bridge_adapter";
constexpr std::string_view kStatisticsSwitch = "enable_bridge_stat";
constexpr double kLargestLoggedNumber = 100000000000;

Value placeholder_for(const Value& value) {
  if (value.is_text()) return "_string_placeholder";
  if (value.is_table()) return "_table_placeholder";
  if (value.is_callback()) return "_function_placeholder";
  // 100000000000 itself is still logged; 100000000001 becomes the placeholder.
  return value.number_or(0) > kLargestLoggedNumber ? "_big_number_placeholder" : value;
}

}  // namespace

// From the first message on: the switch usually arrives only after the gateway has initialised. A game that
// sends its first message later would otherwise keep its records waiting for good.
void BridgeTraffic::load() {
  // Asked as well as subscribed to, because a gateway that initialised earlier would not announce
  // it again for this subscriber.
  gateway_inited_ = use<Gateway>().is_inited();
  use<Topics>().subscribe(topic::quarvel::INITED, [this] { on_gateway_inited(); });
}

void BridgeTraffic::on_call(const Value& module, const Value& function, const Value& id,
                            const Value& params) {
  const Value call_data = count({"[call]", "bridge_call", "return_func_id"}, module, function, id);
  // Tested here to spare the conversion of params into values when no debug line would be written.
  if (log().passes(LogLevel::kDebug, kTag)) write_debug_record(call_data, Values::of(params));
}

void BridgeTraffic::on_return(const Value& module, const Value& function, const Value& id, Args results,
                              bool was_writable) {
  const char* error = was_writable ? "no_error" : "return_value_type_error";
  write_debug_record(count({"[return]", "bridge_return", "return_func_id"}, module, function, id, error),
                     results);
}

void BridgeTraffic::on_callback(const Value& module, const Value& function, const Value& id, Args args) {
  write_debug_record(count({"[callback]", "bridge_callback", "callback_func_id"}, module, function, id),
                     args);
}

Value BridgeTraffic::count(const Kind& kind, const Value& module, const Value& function, const Value& id,
                           const char* error) {
  if (!is_counting()) return {};

  Value call_data = map({{kind.id_field, id},
                         {"type", kind.action},
                         {"module", module},
                         {"function", function},
                         {"has_error", error}});
  // Module "pay" and function "open" give the key "[call]pay-open" for a call.
  Record record{concat(kind.key_prefix, module, '-', function), kind.action,
                map({{"_call_data", call_data}, {"is_priority_high", false}})};
  if (gateway_inited_) {
    report(record);
  } else {
    waiting_.push_back(std::move(record));
  }
  return call_data;
}

bool BridgeTraffic::is_counting() {
  const Value business = config_center_.in(sdk()).record(NAMESPACE::VUVODEZ_BIZ);
  if (!business.is_table()) return false;
  // The table is held weakly, so remembering it does not keep an old record alive.
  if (business.identity() != switch_record_.lock().identity()) {
    switch_record_ = WeakTable(business);
    is_switched_on_ = business["config"]["jf_config"][kStatisticsSwitch].is_true();
  }
  return is_switched_on_;
}

void BridgeTraffic::report(const Record& record) {
  use<Stat>().stat_action_with_limit(kTag, record.key, record.action, record.key, record.params);
}

void BridgeTraffic::on_gateway_inited() {
  gateway_inited_ = true;
  // The queue is emptied before the loop, so a repeated event reports nothing twice and the loop
  // does not walk a list that can change.
  for (const Record& record : std::exchange(waiting_, {})) report(record);
}

void BridgeTraffic::write_debug_record(const Value& call_data, Args values) {
  log().debug(kTag, [&] {
    // The call data also sits in the statistics record, which may still be waiting; without the
    // copy the parameters would end up there.
    Value record = table_or_empty(shallow_copy(call_data));
    record.set("params_value", list());
    for (const Value& value : values) {
      // Nils are left out, so later values move up: 1, nil, 3 is logged as 1, 3.
      if (!value.is_nil()) record["params_value"].push(placeholder_for(value));
    }
    return record;
  });
}

Log& BridgeTraffic::log() { return log_.in(sdk()); }

}  // namespace vuvodez
