#include "vuvodez/res/startup/startup_res_config.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/config.h"

namespace vuvodez {

void StartupResConfig::update_game_startup_params(const Value& res_table, const Value& opts) {
  res_table_ = or_empty(res_table);
  startup_opts_ = or_empty(opts);
  force_ = startup_opts_["force_check_update"].truthy();
  max_retry_times_ = startup_opts_["max_retry_times"].is_nil()
                         ? kDefaultMaxRetryTimes
                         : to_number(startup_opts_["max_retry_times"]).integer_or(0);
}

Value StartupResConfig::get_current_product_code() { return use<Config>().get_config("product"); }

bool StartupResConfig::update_review_state(const Value& is_review, const Value& review_product_code) {
  is_review_ = is_review.is_true();
  review_product_code_ = review_product_code;
  review_changed_ = is_review_ && !public_product_code_.is_nil() && !review_product_code_.is_nil() &&
                    to_upper(to_text(public_product_code_)) != to_upper(to_text(review_product_code_));
  return review_changed_;
}

void StartupResConfig::describe(Exports& exports) {
  exports.function("get_public_startup_config", &StartupResConfig::get_public_startup_config);
  exports.function("get_review_startup_config", &StartupResConfig::get_review_startup_config);
  exports.function("get_bz_product_code", &StartupResConfig::get_bz_product_code);
  exports.function("get_public_product_code", &StartupResConfig::get_public_product_code);
  exports.function("get_review_product_code", &StartupResConfig::get_review_product_code);
  exports.function("get_current_product_code", &StartupResConfig::get_current_product_code);
  exports.function("is_force_check_update", &StartupResConfig::is_force_check_update);
  exports.function("get_max_retry_times", &StartupResConfig::get_max_retry_times);
  exports.function("update_review_state", &StartupResConfig::update_review_state);
  exports.function("get_review_state", [this] {
    const auto [review, changed, code] = get_review_state();
    return Values{review, changed, code};
  });
}

}  // namespace vuvodez
