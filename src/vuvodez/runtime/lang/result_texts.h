// The module `vuvodez_resource`: fixed result texts by id. Only the language "CN" has any, so they are nil
// once the language has changed while "default_lang" names another.
#pragma once

#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class ResultTexts final : public Module {
 public:
  using Module::Module;
  void load() override;

  // OK, APPLE_PURCHASING, PURCHASING, CANT_PURCHASE, CREATE_ORDER, CREATE_ORDER_FAIL, TRING, APPLE_TRING,
  // CANCEL, APPLE_ERROR, UNKNOWN.
  Value order(std::string_view id) const { return order_[id]; }
  // EDITOR_ERROR, WEB_LOGIN_ERROR.
  Value tesh(std::string_view id) const { return tesh_[id]; }
  // USER_CANCEL, USER_LOGOUT, UNAVAIABLE, APPLE_DECLINE.
  Value game_center(std::string_view id) const { return game_center_[id]; }

  void describe(Exports& exports) override;

 private:
  void resolve(const Value& language);

  Value order_;
  Value tesh_;
  Value game_center_;
};

}  // namespace vuvodez
