#include "vuvodez/cloud_game/cloud_msg.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {

struct CloudMsg::SendState {};

void CloudMessages::load() {}

std::string CloudMessages::gen_fun_id() {
  func_id_ = (func_id_ + 1) % MAX_ID;
  return std::to_string(func_id_);
}

void CloudMessages::register_callback(const std::string& id, Callback callback, bool save_func) {
  (save_func ? save_remote_calls_ : cache_remote_calls_)[id] = std::move(callback);
}

bool CloudMessages::call_result(const std::string& id, Args values) { return false; }

void CloudMessages::describe(Exports& exports) {}

// TODO(cloud_game): the message layer; until it stands every request fails and nothing is received.
void CloudMsg::rpc_register_handle(std::string_view msg_name, RpcHandler handle) {}

std::optional<RpcErrorHandle> CloudMsg::rpc_create_error_handle(Callback cb, std::optional<double> timeout) {
  if (!cb) return std::nullopt;
  return RpcErrorHandle{std::move(cb), timeout};
}

void CloudMsg::rpc_request(std::optional<RpcErrorHandle> error_handle, Callback cb, std::string_view msg_name,
                           Args values) {
  if (error_handle) error_handle->cb(CLOUD_GAME_ERROR_CODES::UNKNOWN, "not built");
}

void CloudMsg::invoke_remote(std::optional<RpcErrorHandle> error_handle, std::string_view module,
                             std::string_view func, Args params, bool save_func) {
  if (error_handle) error_handle->cb(CLOUD_GAME_ERROR_CODES::UNKNOWN, "not built");
}

void CloudMsg::receive_data(const Value& json_str) {}

void CloudMsg::_send_data(const std::string& id, const std::string& json_str, Callback cb, const Value& ext) {
  cb(false, CLOUD_GAME_ERROR_CODES::UNKNOWN, "not built");
}

Value param_encode(Args values) { return map(); }

Values param_decode(const Value& param) { return {{}, {}, {}, {}, {}, {}, {}, {}}; }

}  // namespace vuvodez
