/*
 * Default bodies for the resource model operations: apart from the helper, each one raises an
 * Error with its own name through not_implemented. A derived model overrides what it supports and
 * inherits the refusal for the rest.
 */
#include "vuvodez/res/model/res_type_model.h"

#include "vuvodez/core/error.h"

namespace vuvodez {

namespace {

// [[noreturn]] lets the overrides that answer a Value or a bool end here without a return
// statement, so fail must never come back. For start_download the text is "start_download not
// implements".
[[noreturn]] void not_implemented(std::string_view operation) {
  fail(std::string(operation) + " not implements");
}

}  // namespace

void MivoResTypeModel::prepare_res_list_for_download(std::string_view, Callback) {
  not_implemented("prepare_res_list_for_download");
}
void MivoResTypeModel::check_res_update(Callback, const Value&) { not_implemented("check_res_update"); }
void MivoResTypeModel::check_local_res_state(std::string_view, Callback) {
  not_implemented("check_local_res_state");
}
// The default download_progress_info calls this, so a model that overrides neither raises this
// Error for a progress query too.
Value MivoResTypeModel::get_res_state(const Value&) { not_implemented("get_res_state"); }
Value MivoResTypeModel::get_res_location() { not_implemented("get_res_location"); }
void MivoResTypeModel::register_res_state_listener(Callback) {
  not_implemented("register_res_state_listener");
}
void MivoResTypeModel::unregister_res_state_listener(Callback) {
  not_implemented("unregister_res_state_listener");
}
void MivoResTypeModel::remove_res() { not_implemented("remove_res"); }
void MivoResTypeModel::start_download() { not_implemented("start_download"); }
void MivoResTypeModel::pause_download(Callback) { not_implemented("pause_download"); }
void MivoResTypeModel::resume_download() { not_implemented("resume_download"); }
bool MivoResTypeModel::is_download_paused() { not_implemented("is_download_paused"); }
void MivoResTypeModel::set_download_speed(const Value&) { not_implemented("set_download_speed"); }

}  // namespace vuvodez
