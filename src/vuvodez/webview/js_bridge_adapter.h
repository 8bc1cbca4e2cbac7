// `vuvodez_js_bridge_adapter`: runs a call that arrives as data, from a page or from the other end of cloud
// play.
//
// A body is {module, function, params, syncCall}. Every {_func_id} among the parameters becomes a callback
// that sends (that id, payload) to the road's output. The payload is the list of the callback's arguments,
// or its first argument alone when that is a record whose `ver` is "v2". With `syncCall` the function's
// results are sent too. A call that is malformed, names nothing or fails is logged and gets no answer.
#pragma once

#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class ExportTable;

class JsBridgeAdapter final : public Module {
 public:
  struct VER {
    static constexpr std::string_view V1 = "v1";
    static constexpr std::string_view V2 = "v2";
  };

  using Module::Module;

  // The road of pages.
  void input(const Value& body) { run(body, output); }
  Callback output;

  // The road of the cloud channel.
  void input2(const Value& body) { run(body, output2); }
  Callback output2;

  void describe(Exports& exports) override;

 private:
  void run(const Value& body, const Callback& slot);
  Callback find_function(const Value& module, const Value& path);
  ExportTable* compiled_module(std::string_view name);

  // The compiled module that the last call named: remote calls name the same few again and again, and a
  // module's table, once made, stays for the life of the Sdk.
  std::string last_module_;
  ExportTable* last_table_ = nullptr;
};

}  // namespace vuvodez
