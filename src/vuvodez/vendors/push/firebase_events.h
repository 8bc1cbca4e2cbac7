// The standard names of analytics events (`EVENT_KEY`) and of their parameters (`EVENT_PARAM`).
#pragma once

#include <string_view>

namespace vuvodez {

class Exports;

namespace firebase_event {

inline constexpr std::string_view EVENT_EARN_VIRTUAL_CURRENCY = "earn_virtual_currency";
inline constexpr std::string_view EVENT_JOIN_GROUP = "join_group";
inline constexpr std::string_view EVENT_LEVEL_UP = "level_up";
inline constexpr std::string_view EVENT_POST_SCORE = "post_score";
inline constexpr std::string_view EVENT_SELECT_CONTENT = "select_content";
inline constexpr std::string_view EVENT_SPEND_VIRTUAL_CURRENCY = "spend_virtual_currency";
inline constexpr std::string_view EVENT_TUTORIAL_BEGIN = "tutorial_begin";
inline constexpr std::string_view EVENT_TUTORIAL_COMPLETE = "tutorial_complete";
inline constexpr std::string_view EVENT_UNLOCK_ACHIEVEMENT = "unlock_achievement";
inline constexpr std::string_view EVENT_SIGN_UP = "sign_up";

inline constexpr std::string_view PARAM_VIRTUAL_CURRENCY_NAME = "virtual_currency_name";
inline constexpr std::string_view PARAM_VALUE = "value";
inline constexpr std::string_view PARAM_GROUP_ID = "group_id";
inline constexpr std::string_view PARAM_CHARACTER = "character";
inline constexpr std::string_view PARAM_LEVEL = "level";
inline constexpr std::string_view PARAM_SCORE = "score";
inline constexpr std::string_view PARAM_CONTENT_TYPE = "content_type";
inline constexpr std::string_view PARAM_ITEM_ID = "item_id";
inline constexpr std::string_view PARAM_ITEM_NAME = "item_name";
inline constexpr std::string_view PARAM_ACHIEVEMENT_ID = "achievement_id";

void describe(Exports& exports);

}  // namespace firebase_event
}  // namespace vuvodez
