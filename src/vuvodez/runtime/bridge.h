// The host bridge: how a native game calls the SDK by name.
//
// A call is the map {module, function, params, _func_id, variable}. It is answered by JSON messages: one of
// type "return", one of type "callback" each time a callback parameter is called, and {module, variable,
// value} for a variable. Their `params` are base64 MessagePack. A call that fails gets no answer and does not
// disturb the next.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "vuvodez/core/host.h"
#include "vuvodez/core/message_pack.h"
#include "vuvodez/core/module.h"
#include "vuvodez/core/used_module.h"

namespace vuvodez {

class BridgeTraffic;
class Crypt;
class ExportTable;
class Log;

class Bridge final : public Module {
 public:
  using Module::Module;
  void load() override;

  // The payload is base64 MessagePack of a call or, with `is_plain`, the call itself.
  void input(const Value& payload, bool is_plain = false);

  // Receives every message text before the host does. On Windows nothing else receives them.
  Callback output;
  // Hears each call, or each half of a call, that ends without an answer: the module and the function or
  // variable as the call carried them, and why. The host still gets nothing; a stand-in game may tell its
  // user.
  std::function<void(const Value& module, const Value& member, std::string_view reason)> on_unanswered;

  void describe(Exports& exports) override;

 private:
  // The fields of a call that the bridge reads.
  struct Call {
    Value module;
    Value function;
    Value variable;
    Value id;  // "" for a call that gave none, or false.
    Value params;
  };
  // The names that a call carried; its messages echo them.
  struct Target {
    Value module;
    Value member;
  };

  Call read_call(const Value& payload, bool is_plain);
  // Null, with the reason in `failure`, for a module that does not load.
  ExportTable* resolve(std::string_view module, std::string& failure);
  void call_function(const ExportTable& exports, const Target& target, const Call& call);
  void send_return(const Target& target, const Value& id, Args results);
  void send_callback(const Target& target, const Value& id, Args args);
  void send_variable(const ExportTable& exports, const Target& target);
  void send(std::string_view kind, const Target& target, const Value& text);
  void unanswered(const Target& target, std::string_view reason) const;
  Value pack(Args values);

  // The modules of every call, looked up at their first use.
  // The modules found by the names that calls gave; a module once loaded stays.
  TextMap<ExportTable*> modules_;
  const Callback* ios_output_ = nullptr;  // The host's entry, looked up once.
  UsedModule<Log> log_;
  UsedModule<BridgeTraffic> traffic_;
  UsedModule<Crypt> crypt_;
  message_pack::FieldReader reader_;
  bool has_native_init_ = false;
  // Texts of every message, made once: the id of a call without one, and the message types.
  Value no_id_;
  Value return_type_;
  Value callback_type_;
};

}  // namespace vuvodez
