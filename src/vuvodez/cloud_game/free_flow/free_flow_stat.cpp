/*
 * Sends the free-data statistics on to the shared `Stat` module. The page module's C++ code and
 * the users of the exports both go through `stat_action`, which marks the record before passing it
 * on. Nothing is kept between calls, and `describe` publishes the action names beside the
 * function.
 */
#include "vuvodez/cloud_game/free_flow/free_flow_stat.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/log/stat.h"

namespace vuvodez {

void FreeFlowStat::stat_action(const Value& action, const Value& result, const Value& params) {
  // Whatever is not a table gives way to a new record: nil or a plain text ends up as
  // {is_priority_high = true}, while {a = 1} goes out as {a = 1, is_priority_high = true}.
  const Value record = params.is_table() ? params : map();
  // Set last, so it holds even when the caller passed another value under this key.
  record.set("is_priority_high", true);
  use<Stat>().stat_action(action, "free_flow", result, record);
}

void FreeFlowStat::describe(Exports& exports) {
  using namespace FREE_FLOW_ACTION;
  // Written by hand, one entry for each constant of the header: a new action is absent from the
  // export until it is added here too.
  exports.constant("FREE_FLOW_ACTION",
                   map({{"FREE_FLOW_INIT", FREE_FLOW_INIT},
                        {"FREE_FLOW_SHOW_AUTH", FREE_FLOW_SHOW_AUTH},
                        {"FREE_FLOW_SHOW_AUTH_RESULT", FREE_FLOW_SHOW_AUTH_RESULT},
                        {"FREE_FLOW_GET_TOKEN_RESULT", FREE_FLOW_GET_TOKEN_RESULT},
                        {"FREE_FLOW_RECEIVE_REQUEST_RESULT", FREE_FLOW_RECEIVE_REQUEST_RESULT},
                        {"FREE_FLOW_RECEIVE_RESULT", FREE_FLOW_RECEIVE_RESULT},
                        {"FREE_FLOW_RECEIVE_SHOW_LOADING", FREE_FLOW_RECEIVE_SHOW_LOADING},
                        {"FREE_FLOW_RECEIVE_LOADING_INTERVAL", FREE_FLOW_RECEIVE_LOADING_INTERVAL},
                        {"FREE_FLOW_SHOW_RECEIVE_SUCC_PAGE", FREE_FLOW_SHOW_RECEIVE_SUCC_PAGE},
                        {"FREE_FLOW_SHOW_RECEIVE_FAIL", FREE_FLOW_SHOW_RECEIVE_FAIL},
                        {"FREE_FLOW_SHOW_RECEIVE_FAIL_RETRY", FREE_FLOW_SHOW_RECEIVE_FAIL_RETRY},
                        {"FREE_FLOW_SHOW_RECEIVE_FAIL_ENTER", FREE_FLOW_SHOW_RECEIVE_FAIL_ENTER},
                        {"FREE_FLOW_SHOW_RECEIVE_SUCC_ENTER", FREE_FLOW_SHOW_RECEIVE_SUCC_ENTER},
                        {"FREE_FLOW_HAS_ORDERING_ORDER", FREE_FLOW_HAS_ORDERING_ORDER},
                        {"FREE_FLOW_GET_MASK_RESULT", FREE_FLOW_GET_MASK_RESULT},
                        {"FREE_FLOW_TOAST", FREE_FLOW_TOAST},
                        {"DX_GET_FREE_FLOW_PAGE", DX_GET_FREE_FLOW_PAGE},
                        {"DX_GET_FREE_FLOW_PAGE_LOGIN_BUTTON", DX_GET_FREE_FLOW_PAGE_LOGIN_BUTTON}}));
  exports.function("stat_action", &FreeFlowStat::stat_action);
}

}  // namespace vuvodez
