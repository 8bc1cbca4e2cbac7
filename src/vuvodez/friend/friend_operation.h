// One single-request operation of the friend client: its names, levels, answer and failure statistic.
#pragma once

#include <string_view>

#include "vuvodez/friend/friends.h"
#include "vuvodez/log/api_log.h"

namespace vuvodez {

struct Friends::Operation {
  enum class Success { kNothing, kField, kBodyOrEmpty };
  enum class StatOrder { kNone, kAfterAnswer, kBeforeAnswer };

  std::string_view name;
  std::string_view kind;
  Success success = Success::kNothing;
  std::string_view field = {};
  std::string_view stat = {};
  StatOrder stat_order = StatOrder::kNone;
  bool stat_method = false;
  std::string_view call_level = LOG_LEVEL::LOW;
  std::string_view answer_level = LOG_LEVEL::LOW;
};

}  // namespace vuvodez
