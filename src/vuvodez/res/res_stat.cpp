#include "vuvodez/res/res_stat.h"

#include <cmath>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/jf/jf.h"
#include "vuvodez/res/startup/startup_res_config.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

namespace {

constexpr std::string_view kTag = "res_check#res_stat";
constexpr std::string_view kEvent = "sdk.vesk.action";

std::string res_key_text(const Value& name_space, const Value& res_key) {
  return concat(to_text(name_space), "-", to_text(res_key));
}

// A cost in whole seconds; one that is no finite number, or beyond any count of seconds, counts as none
// given.
int64_t whole_seconds(const Value& cost) {
  constexpr double kLimit = 9.0e18;
  if (const auto whole = cost.integer()) return *whole;
  const double seconds = std::floor(cost.number_or(0));
  return seconds > -kLimit && seconds < kLimit ? static_cast<int64_t>(seconds) : 0;
}

}  // namespace

bool ResStat::ready() {
  if (use<Config>().get_config("product").is_nil()) {
    use<Log>().plain("not configed, cannot init jf.");
    return false;
  }
  if (initialised_) return true;
  use<Jf>().init(VendorOptions(map({{"debug", STARTUP_DEBUG::debuggable}})), [this](const Value& ok) {
    if (ok.truthy()) initialised_ = true;
  });
  if (initialised_) stat("res_update_begin", "init_jf");
  return initialised_;
}

void ResStat::init_jf() { ready(); }

void ResStat::stat(const Value& action, const Value& type, const Value& result, const Value& params) {
  if (!ready()) {
    use<Log>().warn(kTag, "init_jf init failed, skip stat: ", action, ", type: ", type);
    return;
  }
  const Value event = params.is_table() ? params : map();
  event.set("action", action);
  event.set("type", type);
  event.set("result", result);
  use<Jf>().commit_event(kEvent, event, map({{"is_priority_high", true}}));
}

void ResStat::stat_err(const Value& action, const Value& type, const Value& code, const Value& msg,
                       const Value& params) {
  const Value event = params.is_table() ? params : map();
  event.set("code", code);
  event.set("msg", msg);
  stat(action, type, false, event);
}

void ResStat::end(std::string_view action, bool succ, const Value& code, const Value& msg) {
  succ ? stat(action, "", true) : stat_err(action, "", code, msg);
}

void ResStat::stat_startup_res_update_begin() { stat("su_res_startup_update_begin", "", true); }
void ResStat::stat_startup_res_update_end(bool succ, const Value& code, const Value& msg) {
  end("su_res_startup_update_end", succ, code, msg);
}
void ResStat::stat_namespace_empty_upate_skip() { stat("su_res_ns_empty_update_skip"); }
void ResStat::stat_namespace_white_list(const Value& white_list_str) {
  stat("su_res_ns_white_list", white_list_str);
}
void ResStat::stat_request_ns_res_update_begin() { stat("su_res_update_req_begin"); }
void ResStat::stat_request_ns_res_update_end(bool succ, const Value& type, const Value& code,
                                             const Value& msg) {
  succ ? stat("su_req_ns_res_update_end", type, true) : stat_err("su_req_ns_res_update_end", "", code, msg);
}
void ResStat::stat_check_res_update_state_begin(const Value& name_space, const Value& res_key,
                                                const Value& is_force) {
  stat("su_check_res_update_st_begin", res_key_text(name_space, res_key), is_force);
}
void ResStat::stat_check_res_update_state_end(const Value& name_space, const Value& res_key, bool succ,
                                              const Value& first, const Value& second) {
  const std::string key = res_key_text(name_space, res_key);
  succ ? stat("su_check_res_update_st_end", key, true, map({{"msg", first}}))
       : stat_err("su_check_res_update_st_end", key, first, second);
}
void ResStat::stat_res_download_result(const Value& name_space, const Value& res_key, const Value& ver,
                                       bool succ, const Value& code, const Value& msg) {
  const std::string key = res_key_text(name_space, res_key);
  if (succ) return stat("su_res_download_succ", key, ver);
  stat("su_res_download_fail", key, ver, map({{"code", code}, {"msg", msg}}));
}
void ResStat::stat_update_wait_confirm(const Value& name_space, const Value& res_key,
                                       const Value& update_ver) {
  stat("su_update_wait_confirm", res_key_text(name_space, res_key),
       update_ver.is_nil() ? Value("") : update_ver);
}
void ResStat::stat_update_wait_confirm_result(const Value& name_space, const Value& res_key,
                                              const Value& update_ver, const Value& result) {
  stat("su_update_wait_confirm_ret", res_key_text(name_space, res_key), update_ver,
       map({{"msg", to_text(result)}}));
}
void ResStat::stat_res_update_req_end(bool succ, const Value& code, const Value& msg) {
  end("su_res_update_req_end", succ, code, msg);
}
void ResStat::stat_startup_init_begin() { stat("startup_init_begin"); }
void ResStat::stat_startup_init_end(bool succ, const Value& code, const Value& msg) {
  end("startup_init_end", succ, code, msg);
}
void ResStat::stat_update_prepare_begin() { stat("update_prepare_begin"); }
void ResStat::stat_update_prepare_end(bool succ, const Value& code, const Value& msg) {
  end("update_prepare_end", succ, code, msg);
}
void ResStat::stat_update_check_begin() { stat("update_check_begin"); }
void ResStat::stat_update_check_end(bool succ, const Value& code, const Value& msg) {
  end("update_check_end", succ, code, msg);
}
void ResStat::stat_on_cache_res_incompatible_begin() { stat("on_cache_res_incompatible_begin"); }
void ResStat::stat_on_cache_res_incompatible_end(bool succ, const Value& code, const Value& msg) {
  end("on_cache_res_incompatible_end", succ, code, msg);
}
void ResStat::stat_startup_config_changed_begin() { stat("startup_config_changed_begin"); }
void ResStat::stat_startup_config_changed_end(bool succ, const Value& code, const Value& msg) {
  end("startup_config_changed_end", succ, code, msg);
}
void ResStat::stat_on_res_complete_apply_begin() { stat("on_res_complete_apply_begin"); }
void ResStat::stat_on_res_complete_apply_end(bool succ, const Value& file_list_type, const Value& first,
                                             const Value& second) {
  if (succ) return stat("on_res_complete_apply_succ", file_list_type, to_text(first));
  stat_err("on_res_complete_apply_failed", file_list_type, first, second);
}
void ResStat::stat_on_startup_update_complete_begin() { stat("on_startup_update_complete_begin"); }
void ResStat::stat_on_startup_update_complete_end(bool succ, const Value& code, const Value& msg) {
  end("on_startup_update_complete_end", succ, code, msg);
}
void ResStat::stat_down_files_begin(const Value& name_space, const Value& res_key, const Value& res_version,
                                    const Value& list_size) {
  stat("su_down_files_begin", res_key_text(name_space, res_key), res_version, map({{"p1", list_size}}));
}
void ResStat::stat_down_files_end(const Value& name_space, const Value& res_key, const Value& res_version,
                                  const Value& list_size, bool succ, const Value& cost, const Value& code,
                                  const Value& msg) {
  const int64_t seconds = whole_seconds(cost);
  stat("su_down_files_end", res_key_text(name_space, res_key), succ,
       map({{"p1", list_size}, {"p2", res_version}, {"p3", seconds}, {"code", code}, {"msg", msg}}));
}

void ResStat::describe(Exports& exports) {
  exports.function("init_jf", &ResStat::init_jf);
  exports.function("stat", &ResStat::stat);
  exports.function("stat_err", &ResStat::stat_err);
  exports.function("stat_startup_res_update_begin", &ResStat::stat_startup_res_update_begin);
  exports.function("stat_startup_res_update_end", &ResStat::stat_startup_res_update_end);
  exports.function("stat_namespace_empty_upate_skip", &ResStat::stat_namespace_empty_upate_skip);
  exports.function("stat_namespace_white_list", &ResStat::stat_namespace_white_list);
  exports.function("stat_request_ns_res_update_begin", &ResStat::stat_request_ns_res_update_begin);
  exports.function("stat_request_ns_res_update_end", &ResStat::stat_request_ns_res_update_end);
  exports.function("stat_check_res_update_state_begin", &ResStat::stat_check_res_update_state_begin);
  exports.function("stat_check_res_update_state_end", &ResStat::stat_check_res_update_state_end);
  exports.function("stat_res_download_result", &ResStat::stat_res_download_result);
  exports.function("stat_update_wait_confirm", &ResStat::stat_update_wait_confirm);
  exports.function("stat_update_wait_confirm_result", &ResStat::stat_update_wait_confirm_result);
  exports.function("stat_res_update_req_end", &ResStat::stat_res_update_req_end);
  exports.function("stat_startup_init_begin", &ResStat::stat_startup_init_begin);
  exports.function("stat_startup_init_end", &ResStat::stat_startup_init_end);
  exports.function("stat_update_prepare_begin", &ResStat::stat_update_prepare_begin);
  exports.function("stat_update_prepare_end", &ResStat::stat_update_prepare_end);
  exports.function("stat_update_check_begin", &ResStat::stat_update_check_begin);
  exports.function("stat_update_check_end", &ResStat::stat_update_check_end);
  exports.function("stat_on_cache_res_incompatible_begin", &ResStat::stat_on_cache_res_incompatible_begin);
  exports.function("stat_on_cache_res_incompatible_end", &ResStat::stat_on_cache_res_incompatible_end);
  exports.function("stat_startup_config_changed_begin", &ResStat::stat_startup_config_changed_begin);
  exports.function("stat_startup_config_changed_end", &ResStat::stat_startup_config_changed_end);
  exports.function("stat_on_res_complete_apply_begin", &ResStat::stat_on_res_complete_apply_begin);
  exports.function("stat_on_res_complete_apply_end", &ResStat::stat_on_res_complete_apply_end);
  exports.function("stat_on_startup_update_complete_begin", &ResStat::stat_on_startup_update_complete_begin);
  exports.function("stat_on_startup_update_complete_end", &ResStat::stat_on_startup_update_complete_end);
  exports.function("stat_down_files_begin", &ResStat::stat_down_files_begin);
  exports.function("stat_down_files_end", &ResStat::stat_down_files_end);
}

}  // namespace vuvodez
