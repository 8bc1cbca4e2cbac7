// `free_flow_stat`: the statistic actions of the free-data package, all under the action type "free_flow".
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace FREE_FLOW_ACTION {
// The texts are what the statistics receive as the action; the constant names are the keys under
// which `describe` exports them. Changing a text changes the reported action, not the exported
// key.
inline constexpr std::string_view FREE_FLOW_INIT = "free_flow_init";
inline constexpr std::string_view FREE_FLOW_SHOW_AUTH = "free_flow_show_auth";
inline constexpr std::string_view FREE_FLOW_SHOW_AUTH_RESULT = "free_flow_show_auth_result";
inline constexpr std::string_view FREE_FLOW_GET_TOKEN_RESULT = "free_flow_get_token_result";
inline constexpr std::string_view FREE_FLOW_RECEIVE_REQUEST_RESULT = "free_flow_receive_request_result";
inline constexpr std::string_view FREE_FLOW_RECEIVE_RESULT = "free_flow_receive_result";
inline constexpr std::string_view FREE_FLOW_RECEIVE_SHOW_LOADING = "free_flow_receive_show_loading";
inline constexpr std::string_view FREE_FLOW_RECEIVE_LOADING_INTERVAL = "free_flow_receive_loading_interval";
inline constexpr std::string_view FREE_FLOW_SHOW_RECEIVE_SUCC_PAGE = "free_flow_show_receive_succ_page";
// `FreeFlowUi` sends this before it looks up the page's content, so it is counted even if no page
// can be opened.
inline constexpr std::string_view FREE_FLOW_SHOW_RECEIVE_FAIL = "free_flow_show_receive_fail";
// Sent when the fail page answers with the button "back", just before the retry callback.
inline constexpr std::string_view FREE_FLOW_SHOW_RECEIVE_FAIL_RETRY = "free_flow_show_receive_fail_retry";
// Sent for button "1" of the same page, just before the callback that enters the game.
inline constexpr std::string_view FREE_FLOW_SHOW_RECEIVE_FAIL_ENTER = "free_flow_show_receive_fail_enter";
inline constexpr std::string_view FREE_FLOW_SHOW_RECEIVE_SUCC_ENTER = "free_flow_show_receive_succ_enter";
inline constexpr std::string_view FREE_FLOW_HAS_ORDERING_ORDER = "free_flow_has_ordering_order";
inline constexpr std::string_view FREE_FLOW_GET_MASK_RESULT = "free_flow_get_mask_result";
// Belongs to the timed notice about switching to the free flow; the notice for the pay flow sends
// no action.
inline constexpr std::string_view FREE_FLOW_TOAST = "free_flow_toast";
// This text and the next begin with "dx_", so a filter on the prefix "free_flow_" misses both.
inline constexpr std::string_view DX_GET_FREE_FLOW_PAGE = "dx_get_free_flow_page";
inline constexpr std::string_view DX_GET_FREE_FLOW_PAGE_LOGIN_BUTTON = "dx_get_free_flow_page_login_button";
}  // namespace FREE_FLOW_ACTION

class FreeFlowStat final : public Module {
 public:
  using Module::Module;

  // With "is_priority_high" true in the parameters (a new record when none); the result may be absent.
  void stat_action(const Value& action, const Value& result = {}, const Value& params = {});

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
