// Statistics and debug lines about what crosses the host bridge. Neither holds a text or a record of the
// traffic.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/module.h"
#include "vuvodez/core/used_module.h"

namespace vuvodez {

class ConfigCenter;
class Log;

class BridgeTraffic final : public Module {
 public:
  using Module::Module;
  void load() override;

  void on_call(const Value& module, const Value& function, const Value& id, const Value& params);
  void on_return(const Value& module, const Value& function, const Value& id, Args results,
                 bool was_writable);
  void on_callback(const Value& module, const Value& function, const Value& id, Args args);

 private:
  struct Kind;
  struct Record {
    std::string key;
    std::string_view action;
    Value params;
  };

  // Gives the record's `_call_data`, or nil while the remote switch is off.
  Value count(const Kind& kind, const Value& module, const Value& function, const Value& id,
              const char* error = {});
  // The remote switch. A record with new content is a new table, so the switch is read again only then.
  bool is_counting();
  void report(const Record& record);
  void on_gateway_inited();
  void write_debug_record(const Value& call_data, Args values);
  Log& log();

  bool gateway_inited_ = false;
  WeakTable switch_record_;
  bool is_switched_on_ = false;
  std::vector<Record> waiting_;
  // Looked up at their first use: every message needs them.
  UsedModule<ConfigCenter> config_center_;
  UsedModule<Log> log_;
};

}  // namespace vuvodez
