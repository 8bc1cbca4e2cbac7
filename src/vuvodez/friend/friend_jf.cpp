#include "vuvodez/friend/friend_jf.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/stat.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "friend#friend_jf";

}  // namespace

void FriendJf::send(std::string_view action, const Value& params) {
  const Value record = params.is_map() ? params : map();
  record.set("is_priority_high", true);
  use<Stat>().stat_error_with_limit(kTag, concat(action, "-", FRIEND_JF_ACTION_TYPE::ERROR), action,
                                    FRIEND_JF_ACTION_TYPE::ERROR, record);
}

void FriendJf::describe(Exports& exports) {
  for (const std::string_view action :
       {FRIEND_JF_ACTION::GET_FRIEND_LIST_FAIL, FRIEND_JF_ACTION::ADD_FRIEND_FAIL,
        FRIEND_JF_ACTION::ACCEPT_FRIEND_APPLY_FAIL, FRIEND_JF_ACTION::ADD_BLACK_FAIL,
        FRIEND_JF_ACTION::DEL_BLACK_FAIL}) {
    exports.function(action, [this, action](const Value& params) { send(action, params); });
  }
  exports.constant("ACTION_TYPE",
                   map({{"ERROR", FRIEND_JF_ACTION_TYPE::ERROR}, {"EVENT", FRIEND_JF_ACTION_TYPE::EVENT}}));
  exports.constant("ACTION", map({{"GET_FRIEND_LIST_FAIL", FRIEND_JF_ACTION::GET_FRIEND_LIST_FAIL},
                                  {"ADD_FRIEND_FAIL", FRIEND_JF_ACTION::ADD_FRIEND_FAIL},
                                  {"ACCEPT_FRIEND_APPLY_FAIL", FRIEND_JF_ACTION::ACCEPT_FRIEND_APPLY_FAIL},
                                  {"ADD_BLACK_FAIL", FRIEND_JF_ACTION::ADD_BLACK_FAIL},
                                  {"DEL_BLACK_FAIL", FRIEND_JF_ACTION::DEL_BLACK_FAIL}}));
}

}  // namespace vuvodez
