#include "vuvodez/res/res_stat.h"

#include <cmath>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/jf/jf.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/res/namespace_dispatcher.h"
#include "vuvodez/res/startup/startup_res_config.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/vendor_options.h"

namespace vuvodez {

namespace {

constexpr std::string_view kTag = "res_stat";

std::string key_of(const Value& name_space, const Value& res_key) {
  return to_text(name_space) + "-" + to_text(res_key);
}

}  // namespace

bool ResStat::ready() {
  if (use<Config>().get_config("product").is_nil()) {
    use<Log>().plain("not configed, cannot init jf.");
    return false;
  }
  if (initialised_) return true;
  use<Jf>().init(VendorOptions(map({{"debug", use<StartupResConfig>().debug().debuggable}})),
                 [this](bool ok) { initialised_ = initialised_ || ok; });
  if (initialised_) stat("res_update_begin", "init_jf");
  return initialised_;
}

void ResStat::init_jf() { ready(); }

void ResStat::stat(const Value& action, const Value& type, const Value& result, const Value& params) {
  if (!ready()) {
    use<ResLog>().warn(kTag, concat("init_jf init failed, skip stat: ", action, ", type: ", type));
    return;
  }
  const Value record = params.is_map() ? params : map();
  record.update(map({{"action", action}, {"type", type}, {"result", result}}));
  use<Jf>().commit_event(kActionEvent, record, map({{"is_priority_high", true}}));
}

void ResStat::stat_err(const Value& action, const Value& type, const Value& code, const Value& msg,
                       const Value& params) {
  const Value record = params.is_map() ? params : map();
  record.update(map({{"code", code}, {"msg", msg}}));
  stat(action, type, false, record);
}

void ResStat::stat_end(std::string_view action, bool succ, const Value& code, const Value& msg) {
  succ ? stat(action, "", true) : stat_err(action, "", code, msg);
}

void ResStat::stat_startup_res_update_begin() { stat("su_res_startup_update_begin", "", true); }
void ResStat::stat_startup_res_update_end(bool succ, const Value& code, const Value& msg) {
  stat_end("su_res_startup_update_end", succ, code, msg);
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
  stat("su_check_res_update_st_begin", key_of(name_space, res_key), is_force);
}
void ResStat::stat_check_res_update_state_end(const Value& name_space, const Value& res_key, bool succ,
                                              Args rest) {
  const std::string key = key_of(name_space, res_key);
  succ ? stat("su_check_res_update_st_end", key, true, map({{"msg", rest[0]}}))
       : stat_err("su_check_res_update_st_end", key, rest[0], rest[1]);
}
void ResStat::stat_res_download_result(const Value& name_space, const Value& res_key, const Value& ver,
                                       bool succ, Args rest) {
  const std::string key = key_of(name_space, res_key);
  succ ? stat("su_res_download_succ", key, ver)
       : stat("su_res_download_fail", key, ver, map({{"code", rest[0]}, {"msg", rest[1]}}));
}
void ResStat::stat_update_wait_confirm(const Value& name_space, const Value& res_key,
                                       const Value& update_ver) {
  stat("su_update_wait_confirm", key_of(name_space, res_key), update_ver.or_else(""));
}
void ResStat::stat_update_wait_confirm_result(const Value& name_space, const Value& res_key,
                                              const Value& update_ver, const Value& result) {
  stat("su_update_wait_confirm_ret", key_of(name_space, res_key), update_ver,
       map({{"msg", to_text(result)}}));
}
void ResStat::stat_res_update_req_end(bool succ, const Value& code, const Value& msg) {
  stat_end("su_res_update_req_end", succ, code, msg);
}
void ResStat::stat_startup_init_begin() { stat("startup_init_begin"); }
void ResStat::stat_startup_init_end(bool succ, const Value& code, const Value& msg) {
  stat_end("startup_init_end", succ, code, msg);
}
void ResStat::stat_update_prepare_begin() { stat("update_prepare_begin"); }
void ResStat::stat_update_prepare_end(bool succ, const Value& code, const Value& msg) {
  stat_end("update_prepare_end", succ, code, msg);
}
void ResStat::stat_update_check_begin() { stat("update_check_begin"); }
void ResStat::stat_update_check_end(bool succ, const Value& code, const Value& msg) {
  stat_end("update_check_end", succ, code, msg);
}
void ResStat::stat_on_cache_res_incompatible_begin() { stat("on_cache_res_incompatible_begin"); }
void ResStat::stat_on_cache_res_incompatible_end(bool succ, const Value& code, const Value& msg) {
  stat_end("on_cache_res_incompatible_end", succ, code, msg);
}
void ResStat::stat_startup_config_changed_begin() { stat("startup_config_changed_begin"); }
void ResStat::stat_startup_config_changed_end(bool succ, const Value& code, const Value& msg) {
  stat_end("startup_config_changed_end", succ, code, msg);
}
void ResStat::stat_on_res_complete_apply_begin() { stat("on_res_complete_apply_begin"); }
void ResStat::stat_on_res_complete_apply_end(bool succ, const Value& file_list_type, Args rest) {
  succ ? stat("on_res_complete_apply_succ", file_list_type, to_text(rest[0]))
       : stat_err("on_res_complete_apply_failed", file_list_type, rest[0], rest[1]);
}
void ResStat::stat_on_startup_update_complete_begin() { stat("on_startup_update_complete_begin"); }
void ResStat::stat_on_startup_update_complete_end(bool succ, const Value& code, const Value& msg) {
  stat_end("on_startup_update_complete_end", succ, code, msg);
}
void ResStat::stat_down_files_begin(const Value& name_space, const Value& res_key, const Value& res_version,
                                    const Value& list_size) {
  stat("su_down_files_begin", key_of(name_space, res_key), res_version, map({{"p1", list_size}}));
}
void ResStat::stat_down_files_end(const Value& name_space, const Value& res_key, const Value& res_version,
                                  const Value& list_size, bool succ, const Value& cost, const Value& code,
                                  const Value& msg) {
  const Value params = map({{"p1", list_size},
                            {"p2", res_version},
                            {"p3", static_cast<int64_t>(std::floor(to_number(cost).number_or(0)))}});
  if (!succ) params.update(map({{"code", code}, {"msg", msg}}));
  stat("su_down_files_end", key_of(name_space, res_key), succ, params);
}

void ResStat::describe(Exports& exports) {
  exports.function("init_jf", &ResStat::init_jf);
  exports.function("stat", &ResStat::stat);
  exports.function("stat_err", &ResStat::stat_err);
  exports.function("stat_down_files_begin", &ResStat::stat_down_files_begin);
  exports.function("stat_down_files_end", &ResStat::stat_down_files_end);
  exports.function("stat_update_wait_confirm", &ResStat::stat_update_wait_confirm);
  exports.function("stat_update_wait_confirm_result", &ResStat::stat_update_wait_confirm_result);
}

}  // namespace vuvodez
