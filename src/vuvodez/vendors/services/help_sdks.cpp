#include "vuvodez/vendors/services/help_sdks.h"

#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {

void HelpSdk::cast(std::string_view command, const Value& params) {
  use<Zuvoze>().cast(type_name(), command, params.is_nil() ? map() : params);
}

Helpshift::Helpshift(Sdk& sdk) : HelpSdk(sdk, "HELPSHIFT", operations_of<Helpshift>()) {}

void Helpshift::init(const VendorOptions& opt, const Callback& cb) {
  opt_ = opt;
  // It follows the account, not the role.
  if (!std::exchange(is_following_, true)) {
    Topics& topics = use<Topics>();
    topics.subscribe(topic::quarvel::LOGIN, [this](const Value& user) {
      cast("CAST_LOGIN_SUCCESS", map({{"uid", user["uid"]}}));
    });
    topics.subscribe(topic::quarvel::LOGOUT, [this] { cast("CAST_LOGOUT_SUCCESS"); });
  }
  cb(true);
}

void Helpshift::show_faq(const Value& tags, const Value& custom_issue_fields, const Value& meta_data) {
  cast("CAST_SHOW_FAQ",
       map({{"tags", tags}, {"custom_issue_fields", custom_issue_fields}, {"meta_data", meta_data}}));
}

void Helpshift::show_custom_service(const Value& params, const Callback& cb) {
  show_faq(params["tags"], params["custom_issue_fields"], params["meta_data"]);
  cb(true);
}

void Helpshift::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.function("show_faq", &Helpshift::show_faq);
}

Cafe::Cafe(Sdk& sdk) : HelpSdk(sdk, "CAFE", operations_of<Cafe>()) {}

void Cafe::show_cafe_page() { cast("CAST_SHOW_CAFE_PAGE"); }
void Cafe::dismiss_cafe_page() { cast("CAST_DISMISS_CAFE_PAGE"); }
void Cafe::show_cafe_widget_button(const Value& params) { cast("CAST_SHOW_CAFE_WIDGET_BUTTON", params); }
void Cafe::dismiss_cafe_widget_button() { cast("CAST_DISMISS_CAFE_WIDGET_BUTTON"); }

void Cafe::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.function("show_cafe_page", &Cafe::show_cafe_page);
  exports.function("dismiss_cafe_page", &Cafe::dismiss_cafe_page);
  exports.function("show_cafe_widget_button", &Cafe::show_cafe_widget_button);
  exports.function("dismiss_cafe_widget_button", &Cafe::dismiss_cafe_widget_button);
}

NaverGame::NaverGame(Sdk& sdk) : HelpSdk(sdk, "NAVER_GAME", operations_of<NaverGame>()) {}

void NaverGame::show_cafe_page() { cast("CAST_SHOW_CAFE_PAGE"); }
void NaverGame::finish_sdk() { cast("CAST_FINISH_SDK"); }
void NaverGame::show_sorry_page() { cast("CAST_SHOW_SORRY_PAGE"); }
void NaverGame::show_board_page(const Value& board_id) {
  cast("CAST_SHOW_BOARD_PAGE", map({{"board_id", board_id}}));
}

void NaverGame::show_feed_page(const Value& feed_id, const Value& is_temp_feed_id) {
  cast("CAST_SHOW_FEED_PAGE", map({{"feed_id", feed_id}, {"is_temp_feed_id", is_temp_feed_id}}));
}

void NaverGame::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.function("show_cafe_page", &NaverGame::show_cafe_page);
  exports.function("finish_sdk", &NaverGame::finish_sdk);
  exports.function("show_sorry_page", &NaverGame::show_sorry_page);
  exports.function("show_board_page", &NaverGame::show_board_page);
  exports.function("show_feed_page", &NaverGame::show_feed_page);
}

}  // namespace vuvodez
