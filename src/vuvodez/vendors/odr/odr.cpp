#include "vuvodez/vendors/odr/odr.h"

#include <algorithm>
#include <cmath>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_odr#odr";

}  // namespace

OdrVendor::OdrVendor(Sdk& sdk) : Vendor(sdk, std::string(kChannel), operations_of<OdrVendor>()) {}

void OdrVendor::init(const VendorOptions&, const Callback& cb) {
  if (odr_inited_) return;
  odr_inited_ = true;
  use<Zuvoze>().register_event_cb(kChannel,
                                  [this](const Value& type, const Value& body) { on_event(type, body); });
  cb(true);
}

void OdrVendor::load_res(const Value& tag) {
  const Value answer = use<Zuvoze>().sync_call(kChannel, "SYNC_ODR_REQUEST_TAGS", map({{"tag", tag}}));
  use<Log>().debug(kTag, "load_res ", tag, " >> ", answer);
}

void OdrVendor::set_priority(const Value& tag, const Value& priority) {
  const double given = priority.number_or(0);
  const double held = std::isnan(given) ? 0.0 : std::clamp(given, 0.0, 1.0);
  use<Zuvoze>().sync_call(kChannel, "SYNC_ODR_SET_PRIORITY", map({{"tag", tag}, {"priority", held}}));
}

// The game waits for both answers, so a PC, which has no on-demand resources, fails them.
void OdrVendor::check_whether_tags_available(const Value& tags, Callback cb) {
  use<Zuvoze>().answered_async_call(kChannel, "ASYNC_ODR_TAGS_AVAILABLE", tags.is_table() ? tags : list(), {},
                                    [cb](bool succ, const Value& body) {
                                      if (!succ || !body.is_table()) {
                                        cb(false);
                                        return;
                                      }
                                      cb(body["available"].is_true());
                                    });
}

void OdrVendor::access(const Value& tag, Callback cb) {
  if (tag.is_nil()) return;
  use<Zuvoze>().answered_async_call(kChannel, "ASYNC_ODR_ACCESS_TAG", map({{"tag", tag}}), {},
                                    [cb](bool succ, const Value& code_or_body, const Value& body) {
                                      if (succ) {
                                        cb(true);
                                        return;
                                      }
                                      cb(false, map({{"code", code_or_body}, {"msg", body}}));
                                    });
}

void OdrVendor::operate(const Value& tag, std::string_view operate) {
  use<Zuvoze>().sync_call(kChannel, "SYNC_ODR_OPERATE_REQUEST", map({{"tag", tag}, {"operate", operate}}));
}

void OdrVendor::test_check_res(const Value& file, const Value& type) {
  use<Zuvoze>().sync_call(kChannel, "SYNC_ODR_CHECK_RES", map({{"file", file}, {"type", type}}));
}

void OdrVendor::on_event(const Value& type, const Value& body) {
  if (!type.has_text() || type.text().empty()) return;
  if (type == "EVT_ON_NOTIFY_LOW_SPACE") return errors_.notify(Value(), -1, kLowSpace);
  if (!body.is_table()) return;
  if (type == "EVT_ON_NOTIFY_LOAD_PROGRESS") return on_progress(body);
  if (type == "EVT_ON_NOTIFY_LOAD_SUCC") return loaded_.notify(body["tag"]);
  if (type == "EVT_ON_NOTIFY_ERROR") return errors_.notify(body["tag"], body["code"], body["message"]);
}

void OdrVendor::on_progress(const Value& body) {
  const Value tag = body["tag"], progress = body["progress"], timestamp = body["timestamp"];
  if (progress != 1) return progress_.notify(tag, progress, timestamp);
  // The host also reports 1 after some errors: only a tag that is really there has finished.
  check_whether_tags_available(list({tag}), [this, tag, timestamp](bool available) {
    if (available) progress_.notify(tag, 1, timestamp);
  });
}

void OdrVendor::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.function("load_res", &OdrVendor::load_res);
  exports.function("set_priority", &OdrVendor::set_priority);
  exports.function("check_whether_tags_available", &OdrVendor::check_whether_tags_available);
  exports.function("access", &OdrVendor::access);
  exports.function("pause_download", &OdrVendor::pause_download);
  exports.function("resume_download", &OdrVendor::resume_download);
  exports.function("cancel_download", &OdrVendor::cancel_download);
  exports.function("end_access", &OdrVendor::end_access);
  exports.function("test_check_res", &OdrVendor::test_check_res);
  exports.function("register_loaded_cb", &OdrVendor::register_loaded_cb);
  exports.function("register_progress_cb", &OdrVendor::register_progress_cb);
  exports.function("register_error_handler", &OdrVendor::register_error_handler);
  exports.constant("OPERATE", map({{"OPERATE_END_ACCESS", OPERATE::OPERATE_END_ACCESS},
                                   {"OPERATE_PAUSE_DOWNLOAD", OPERATE::OPERATE_PAUSE_DOWNLOAD},
                                   {"OPERATE_RESUME_DOWNLOAD", OPERATE::OPERATE_RESUME_DOWNLOAD},
                                   {"OPERATE_CANCEL_DOWNLOAD", OPERATE::OPERATE_CANCEL_DOWNLOAD}}));
}

}  // namespace vuvodez
