// What the last account reply said about the player's real name and age.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace REALNAME_STATUS {
inline constexpr int UNKNOWN = 0, SUCCESS = 1, FAILED = 2;
}
namespace REALNAME_AGE_STATUS {
inline constexpr int UNKNOWN = 0, ADULT = 1, CHILD = 2;
}
// How a real-name page ended.
namespace REALNAME_RESULT {
inline constexpr int STATUS_COMPLETE_WITH_REALNAME_SUCC = 1;
inline constexpr int STATUS_COMPLETE_WITH_REALNAME_FAILED = 2;
inline constexpr int STATUS_UNCOMPLETE = 3;
inline constexpr int STATUS_COMPLETE_BIND_PHONE = 4;
}  // namespace REALNAME_RESULT

inline constexpr int ERR_CODE_QRCODE_NEED_REALNAME_ADULT = -2007;

// TODO(compliance): keep the reply's real-name information; until then nothing is known.
class RealnameInfo final : public Module {
 public:
  using Module::Module;

  void handle_body_realname_info(const Value& reply) {}
  bool is_realname_open() const { return false; }
  int get_realname_status() const { return REALNAME_STATUS::UNKNOWN; }
  int get_adult_status() const { return REALNAME_AGE_STATUS::UNKNOWN; }
};

}  // namespace vuvodez
