#include "vuvodez/account/overseas/bridge_response.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/webview/js_bridge_adapter.h"

namespace vuvodez::bridge_response {
namespace {

constexpr int kUnknownFailure = -1;

Value response(bool succ, const Value& body) {
  return map({{"succ", succ}, {"body", body}, {"ver", JsBridgeAdapter::VER::V2}});
}

}  // namespace

Value make_succ_resp(const Value& body) { return response(true, body.or_else(map())); }

Value make_fail_resp(const Value& code, const Value& message, const Value& detail) {
  return response(false, map({{"err_code", code.or_else(kUnknownFailure)},
                              {"err_msg", message},
                              {"ext_info", detail.or_else(map())}}));
}

void succ_callback(const Callback& callback, const Value& body) { callback(make_succ_resp(body)); }

void fail_callback(const Callback& callback, const Value& code, const Value& message, const Value& detail) {
  callback(make_fail_resp(code, message, detail));
}

void describe(Sdk& /*sdk*/, Exports& exports) {
  exports.function("make_succ_resp", &make_succ_resp);
  exports.function("make_fail_resp", &make_fail_resp);
  exports.function("succ_callback", &succ_callback);
  exports.function("fail_callback", &fail_callback);
}

}  // namespace vuvodez::bridge_response
