#include "vuvodez/runtime/lang/result_texts.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/topics.h"

namespace vuvodez {
namespace {

constexpr std::string_view kChinese = "CN";

Value chinese_order_texts() {
  return map({{"OK", "支付成功"},
              {"APPLE_PURCHASING", "连接苹果服务器中"},
              {"PURCHASING", "连接游戏服务器完成购买"},
              {"CANT_PURCHASE", "当前状态无法支付"},
              {"CREATE_ORDER", "创建支付订单"},
              {"CREATE_ORDER_FAIL", "创建订单失败"},
              {"TRING", "支付成功，等待游戏服务器返回"},
              {"APPLE_TRING", "支付成功，等待苹果服务器返回"},
              {"CANCEL", "用户取消支付"},
              {"APPLE_ERROR", "苹果支付服务异常"},
              {"UNKNOWN", "无法连接支付服务器"}});
}

Value chinese_tesh_texts() {
  return map({{"EDITOR_ERROR", "打开个人信息页失败"}, {"WEB_LOGIN_ERROR", "登录页面失败"}});
}

Value chinese_game_center_texts() {
  return map({{"USER_CANCEL", "用户取消"},
              {"USER_LOGOUT", "用户登出"},
              {"UNAVAIABLE", "功能不可用"},
              {"APPLE_DECLINE", "苹果拒绝"}});
}

}  // namespace

void ResultTexts::load() {
  resolve(kChinese);
  use<Topics>().subscribe(config_changed_topic(config_key::LANG),
                          [this](const Value& language) { resolve(language); });
}

void ResultTexts::resolve(const Value& language) {
  const bool has_texts =
      language == kChinese || use<Config>().get_config("default_lang").or_else(kChinese) == kChinese;
  order_ = has_texts ? chinese_order_texts() : map();
  tesh_ = has_texts ? chinese_tesh_texts() : map();
  game_center_ = has_texts ? chinese_game_center_texts() : map();
}

void ResultTexts::describe(Exports& exports) {
  exports.variable("order", [this] { return order_; });
  exports.variable("tesh", [this] { return tesh_; });
  exports.variable("game_center", [this] { return game_center_; });
}

}  // namespace vuvodez
