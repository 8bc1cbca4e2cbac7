// Thin adapters of the help and community SDKs in the host, each on the channel of its own name. Every call
// becomes one command, and nothing comes back.
//
//   `vendors.helpshift` ("HELPSHIFT"): FAQ and support, following the account; also a customer-service desk.
//   `vendors.cafe` ("CAFE", called by the game): a community cafe page and its floating button.
//   `vendors.naver_game` ("NAVER_GAME"): Naver's game community pages.
#pragma once

#include <string_view>

#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class HelpSdk : public Vendor {
 protected:
  HelpSdk(Sdk& sdk, std::string_view channel, VendorOps operations)
      : Vendor(sdk, std::string(channel), operations) {}

  // Absent parameters are an empty record.
  void cast(std::string_view command, const Value& params = {});
};

class Helpshift final : public HelpSdk {
 public:
  explicit Helpshift(Sdk& sdk);

  // Follows the account's login and logout from now on. Never fails.
  void init(const VendorOptions& opt, const Callback& cb) override;
  // The FAQ, filtered by the dashboard's tags, with issue fields and player data for the support agents.
  void show_faq(const Value& tags, const Value& custom_issue_fields, const Value& meta_data);
  // params {tags, custom_issue_fields, meta_data}; cb(true).
  void show_custom_service(const Value& params, const Callback& cb) override;

  void describe(Exports& exports) override;

 private:
  bool is_following_ = false;
};

class Cafe final : public HelpSdk {
 public:
  explicit Cafe(Sdk& sdk);

  void show_cafe_page();
  void dismiss_cafe_page();
  // params {originX, originY}: left of the screen's middle puts the button at the left edge.
  void show_cafe_widget_button(const Value& params);
  void dismiss_cafe_widget_button();

  void describe(Exports& exports) override;
};

class NaverGame final : public HelpSdk {
 public:
  explicit NaverGame(Sdk& sdk);

  // The community's home page.
  void show_cafe_page();
  void finish_sdk();
  // The maintenance page.
  void show_sorry_page();
  void show_board_page(const Value& board_id);
  // `is_temp_feed_id` marks a provisional post id.
  void show_feed_page(const Value& feed_id, const Value& is_temp_feed_id);

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
