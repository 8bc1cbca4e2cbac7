#include "vuvodez/vendors/push/firebase_events.h"

#include "vuvodez/core/exports.h"

namespace vuvodez::firebase_event {

void describe(Exports& exports) {
  exports.constant("EVENT_KEY", map({
                                    VUVODEZ_NAMED(EVENT_EARN_VIRTUAL_CURRENCY),
                                    VUVODEZ_NAMED(EVENT_JOIN_GROUP),
                                    VUVODEZ_NAMED(EVENT_LEVEL_UP),
                                    VUVODEZ_NAMED(EVENT_POST_SCORE),
                                    VUVODEZ_NAMED(EVENT_SELECT_CONTENT),
                                    VUVODEZ_NAMED(EVENT_SPEND_VIRTUAL_CURRENCY),
                                    VUVODEZ_NAMED(EVENT_TUTORIAL_BEGIN),
                                    VUVODEZ_NAMED(EVENT_TUTORIAL_COMPLETE),
                                    VUVODEZ_NAMED(EVENT_UNLOCK_ACHIEVEMENT),
                                    VUVODEZ_NAMED(EVENT_SIGN_UP),
                                }));
  exports.constant("EVENT_PARAM", map({
                                      VUVODEZ_NAMED(PARAM_VIRTUAL_CURRENCY_NAME),
                                      VUVODEZ_NAMED(PARAM_VALUE),
                                      VUVODEZ_NAMED(PARAM_GROUP_ID),
                                      VUVODEZ_NAMED(PARAM_CHARACTER),
                                      VUVODEZ_NAMED(PARAM_LEVEL),
                                      VUVODEZ_NAMED(PARAM_SCORE),
                                      VUVODEZ_NAMED(PARAM_CONTENT_TYPE),
                                      VUVODEZ_NAMED(PARAM_ITEM_ID),
                                      VUVODEZ_NAMED(PARAM_ITEM_NAME),
                                      VUVODEZ_NAMED(PARAM_ACHIEVEMENT_ID),
                                  }));
}

}  // namespace vuvodez::firebase_event
