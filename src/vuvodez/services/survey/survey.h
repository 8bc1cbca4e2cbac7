// `vuvodez_survey`: the questionnaires open to the current role, and one of them shown as a web page. The
// maker's pages post their result through the page bridge; an external form posts nothing, and its
// submission is recognised, when the game allows it, by the redirect to its response page.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class Survey final : public Module {
 public:
  static constexpr int kAlreadyAnswered = 409;
  static constexpr Seconds kCloseDelay{3};

  using Module::Module;
  void load() override;

  // cb(true, the list) or cb(false, code, message).
  void get_survey_list(Callback cb);
  // Opens the survey's page and calls cb once, when that page closes: cb(true, message) or
  // cb(false, code, message). At once when the detail request fails or the survey was already answered.
  void show_survey(const Value& resource_id, Callback cb, const Value& screen_orientation);
  // Whether a redirect to an external form's response page counts as a submission.
  void enable_close_on_google_redirect(const Value& enabled) { closes_on_redirect_ = enabled.is_true(); }

  void describe(Exports& exports) override;

 private:
  void post(std::string_view path, const Value& body, Callback cb);
  void open_page(const Value& detail, Callback cb, const Value& screen_orientation);
  bool is_form_response(const Value& address) const;

  bool closes_on_redirect_ = false;
};

}  // namespace vuvodez
