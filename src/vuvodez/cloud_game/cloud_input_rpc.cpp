#include "vuvodez/cloud_game/cloud_input_rpc.h"

#include "vuvodez/cloud_game/cloud_adapter.h"
#include "vuvodez/cloud_game/cloud_msg.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/platform/host_calls.h"

namespace vuvodez {
namespace {

constexpr std::string_view RPC_INPUT_MESSAGE = "cloud_input_rpc";

}  // namespace

void CloudInputRpc::init(bool is_cloud, CloudMsg& msg) {
  is_cloud_ = is_cloud;
  msg_ = &msg;
  if (is_cloud || handler_registered_) return;
  handler_registered_ = true;
  msg.rpc_register_handle(RPC_INPUT_MESSAGE, [this](Args args) {
    const Callback response = args[1].callback();
    use<CloudAdapter>().show_input_method(
        [response](bool succ, const Value& text_or_code, const Value& msg) {
          if (succ) {
            response(true, text_or_code.or_if_nil(""));
          } else {
            response(false, text_or_code, msg);
          }
        },
        args[2]);
  });
}

void CloudInputRpc::request_input(Callback err_cb, Callback ok_cb, const Value& params) {
  if (!msg_) {
    use<HostCalls>().answer_later(std::move(err_cb), {-1, "no message channel"});
    return;
  }
  msg_->rpc_request(
      CloudMsg::rpc_create_error_handle(err_cb),
      [err_cb, ok_cb](bool succ, const Value& text_or_code, const Value& msg) {
        if (succ) {
          ok_cb(text_or_code);
        } else {
          err_cb(text_or_code, msg);
        }
      },
      RPC_INPUT_MESSAGE, Values{params});
}

void CloudInputRpc::describe(Exports& exports) {
  exports.constant("RPC_INPUT_MESSAGE", RPC_INPUT_MESSAGE);
  exports.function("request_input", &CloudInputRpc::request_input);
}

}  // namespace vuvodez
