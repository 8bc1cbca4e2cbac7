/*
 * Passes tag requests to the vendor library and spreads its reports over the statistics, the tag
 * states, the speed meter and the listeners. init must run first, since it registers the three
 * callbacks through which the vendor's loaded, progress and error reports arrive. A request stores
 * its success handler under the tag's text, and the loaded report takes it out again and calls it.
 * Progress and errors go to lists of listeners instead, which stay registered from one tag to the
 * next.
 */
#include "vuvodez/cloud_game/odr/demand_res_manager.h"

#include "vuvodez/cloud_game/odr/demand_stat.h"
#include "vuvodez/cloud_game/odr/odr_meters.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/odr/odr.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "odr#demand_res_manager";

}  // namespace

void DemandResManager::init() {
  // The three callbacks are built together, so testing one is enough. They are kept in members so
  // that a repeated init hands the vendor the same functions, not new ones.
  if (!loaded_cb_) {
    loaded_cb_ = [this](const Value& tag) { on_loaded(tag); };
    progress_cb_ = [this](const Value& tag, const Value& progress, const Value& timestamp) {
      on_progress(tag, progress, timestamp);
    };
    error_cb_ = [this](const Value& tag, const Value& code, const Value& message) {
      on_error(tag, code, message);
    };
  }
  OdrVendor& vendor = use<OdrVendor>();
  vendor.register_loaded_cb(loaded_cb_);
  vendor.register_progress_cb(progress_cb_);
  vendor.register_error_handler(error_cb_);
}

void DemandResManager::request_res(const Value& tag, const Value& size, Callback cb) {
  use<OdrVendor>().load_res(tag);
  use<DemandStat>().stat_action(ODR_EVENT::ODR_START_REQUEST_TAG, tag);
  success_handlers_[to_text(tag)] = std::move(cb);
  use<OdrStateUtil>().set_state(tag, TAG_STATE::DOWNLOADING);
  // The meter ignores progress of a tag it does not hold, so this entry is what makes the tag
  // count towards the speed.
  use<OdrSpeedUtil>().add_request(tag, size);
}

void DemandResManager::set_load_priority(const Value& tag, const Value& priority) {
  // The priority takes the result position of the statistic.
  use<DemandStat>().stat_action(ODR_EVENT::ODR_SET_DOWNLOAD_PRIORITY, tag, priority);
  use<OdrVendor>().set_priority(tag, priority);
}

void DemandResManager::register_download_speed_changed(Callback listener) {
  use<OdrSpeedUtil>().register_download_speed_listener(std::move(listener));
}

void DemandResManager::check_res_available(const Value& tags, Callback cb) {
  use<OdrVendor>().check_whether_tags_available(tags, std::move(cb));
}

void DemandResManager::access_res(const Value& tag, Callback cb) {
  use<DemandStat>().stat_action(ODR_EVENT::ODR_ACCESS_TAG_RES, tag);
  use<OdrVendor>().access(tag, [this, tag, cb](bool succ, const Value& failure) {
    // The failure fields are read just when access failed; the caller's callback gets the outcome
    // either way.
    if (!succ) {
      use<DemandStat>().stat_error(ODR_EVENT::ODR_ACCESS_TAG_ERROR, tag, failure["code"], failure["msg"]);
      use<Log>().warn(kTag, "access tag ", tag, " failed, code: ", failure["code"]);
    }
    cb(succ, failure);
  });
}

void DemandResManager::end_access_res(const Value& tag) {
  use<OdrVendor>().end_access(tag);
  use<DemandStat>().stat_action(ODR_EVENT::ODR_END_ACCESS_TAG_RES, tag);
}

void DemandResManager::pause_download(const Value& tag) {
  // The tag stays in the speed meter, so progress after a resume goes on from the bytes already
  // counted.
  use<OdrVendor>().pause_download(tag);
  use<DemandStat>().stat_action(ODR_EVENT::ODR_PAUSE_REQUEST_TAG, tag);
}

void DemandResManager::resume_download(const Value& tag) {
  use<OdrVendor>().resume_download(tag);
  use<DemandStat>().stat_action(ODR_EVENT::ODR_RESUME_REQUEST_TAG, tag);
}

void DemandResManager::cancel_download(const Value& tag) {
  use<OdrVendor>().cancel_download(tag);
  use<DemandStat>().stat_action(ODR_EVENT::ODR_CANCEL_REQUEST_TAG, tag);
  // Late progress reports no longer move the speed, though they still reach the statistics and the
  // observers.
  use<OdrSpeedUtil>().remove_request(tag);
}

void DemandResManager::test_check_res(const Value& file, const Value& type) {
  use<OdrVendor>().test_check_res(file, type);
}

void DemandResManager::on_loaded(const Value& tag) {
  use<DemandStat>().stat_action(ODR_EVENT::ODR_REQUEST_TAG_SUCCESS, tag);
  use<OdrStateUtil>().set_state(tag, TAG_STATE::AVAILABLE);
  const auto found = success_handlers_.find(to_text(tag));
  // A tag can load with no handler waiting; its statistic and state are already updated by then.
  if (found == success_handlers_.end()) return;
  // The handler is moved out and erased before the call, so it may request the same tag again
  // without its new entry being lost.
  const Callback handler = std::move(found->second);
  success_handlers_.erase(found);
  handler(tag);
}

void DemandResManager::on_progress(const Value& tag, const Value& progress, const Value& timestamp) {
  // The meter comes first, so an observer that asks for the speed gets a figure that includes this
  // report.
  use<OdrSpeedUtil>().load_progress(tag, progress, timestamp);
  use<DemandStat>().stat_download_progress(tag, progress);
  observers_.notify(tag, progress);
}

void DemandResManager::on_error(const Value& tag, const Value& code, const Value& message) {
  use<DemandStat>().stat_error(ODR_EVENT::ODR_REQUEST_TAG_ERROR, tag, code, message);
  // The success handler is left in place, so a tag that loads after an error still calls it.
  error_handlers_.notify(tag, code, message);
}

void DemandResManager::describe(Exports& exports) {
  exports.function("init", &DemandResManager::init);
  exports.function("request_res", &DemandResManager::request_res);
  exports.function("set_load_priority", &DemandResManager::set_load_priority);
  exports.function("register_progress_observer", &DemandResManager::register_progress_observer);
  exports.function("register_error_handler", &DemandResManager::register_error_handler);
  exports.function("register_download_speed_changed", &DemandResManager::register_download_speed_changed);
  exports.function("check_res_available", &DemandResManager::check_res_available);
  exports.function("access_res", &DemandResManager::access_res);
  exports.function("end_access_res", &DemandResManager::end_access_res);
  exports.function("pause_download", &DemandResManager::pause_download);
  exports.function("resume_download", &DemandResManager::resume_download);
  exports.function("cancel_download", &DemandResManager::cancel_download);
  exports.function("test_check_res", &DemandResManager::test_check_res);
}

}  // namespace vuvodez
