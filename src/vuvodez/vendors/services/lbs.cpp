#include "vuvodez/vendors/services/lbs.h"

#include <limits>
#include <memory>
#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/platform/permission.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/lang/ui_strings.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/permission_descriptions.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "LBS";
constexpr std::string_view kChannel = "LBS";
constexpr std::string_view kIosPermission = "NSLocationWhenInUseUsageDescription";
constexpr std::string_view kAndroidPermission = "android.permission.ACCESS_COARSE_LOCATION";
constexpr std::string_view kDenied = "permission deny";
constexpr std::string_view kDeniedForGood =
    "permission deny and request permission is max count, should not request again";
constexpr std::string_view kSettingGuide =
    "系统拒绝应用申请此权限。如需使用功能，请前往系统设置内手动打开此权限。";
constexpr int kSettingsButton = 1;
constexpr int kRefusedForGood = -1;

Value not_granted() { return map({{"status", 0}}); }

}  // namespace

// One permission flow: the player's options, the dialogs built from them, and the counter as it was read.
struct Lbs::Flow {
  Value options;
  std::string permission;
  Value usage_dialog;
  Value setting_dialog;
  int64_t count = 0;
  Callback cb;
};

Lbs::Lbs(Sdk& sdk) : Vendor(sdk, std::string(kChannel), operations_of<Lbs>()) {}

bool Lbs::has_location_sdk() { return use<Config>().has_vendor_config(kChannel); }

void Lbs::locate(Value options, Callback cb) {
  const Value given = table_or_empty(options);
  if (!cached_location_.is_nil() && !given["force_request_location"].truthy()) {
    cb(true, cached_location_);
    return;
  }
  if (!has_location_sdk()) return ask_gateway(map(), cb);
  get_device_location(given, [this, given, cb](bool succ, const Value& location_or_code, const Value& msg) {
    if (succ) return ask_gateway(location_or_code, cb);
    if (given["ip_lbs_enable"].is_false()) {
      cb(false, location_or_code, msg);
      return;
    }
    ask_gateway(map(), cb);
  });
}

void Lbs::ask_gateway(const Value& coordinate, Callback cb) {
  const std::string url = use<Gateway>().quarvel_url("get_location", "2");
  use<HttpClient>().post(url, map(), CT_JSON, map({{"coordinate", coordinate}}),
                         [this, cb](const Value& response) {
                           const Value body = table_or_empty(response["body"]);
                           const Value message = body["message"].or_if_nil("");
                           if (response["status"] != 200) {
                             cb(false, response["status"], message);
                             return;
                           }
                           if (body["code"] != 0) {
                             cb(false, body["code"], message);
                             return;
                           }
                           const Value location = table_or_empty(body["data"]);
                           if (location["city_code"].is_nil()) {
                             cb(false, lbs_error::SERVER_RESULT_INVALID, "server result is invalid");
                             return;
                           }
                           cached_location_ = location;
                           cb(true, location);
                         });
}

void Lbs::detect(Callback cb) {
  if (!has_location_sdk()) {
    use<Log>().debug(kTag, "not support detect location permission");
    cb(false, not_granted());
    return;
  }
  if (on_android()) return use<Permission>().detect_permission(kAndroidPermission, cb);
  if (!on_ios()) {
    cb(false, not_granted());
    return;
  }
  use<Zuvoze>().async_call(kChannel, "ASYNC_DETECT_LOCATION_PERMISSION", map(), {}, [cb](bool succ) {
    if (succ) {
      cb(true);
      return;
    }
    cb(false, not_granted());
  });
}

void Lbs::get_device_location(const Value& options, Callback cb) {
  auto flow = std::make_shared<Flow>();
  flow->options = table_or_empty(options);
  flow->permission = std::string(on_ios() ? kIosPermission : kAndroidPermission);
  flow->cb = std::move(cb);
  const PermissionPrompt prompt =
      use<PermissionDescriptions>().permission_default_description(map({{flow->permission, list()}}));
  const Value& given = flow->options;
  const Value permissions = list({flow->permission});
  flow->usage_dialog = map({{"title", given["title"].or_else(prompt.title)},
                            {"message", given["desc"].or_else(prompt.description)},
                            {"buttons", list({use<UiStrings>().getString("confirm", "确定")})},
                            {"permissions", permissions}});
  flow->setting_dialog = map(
      {{"title", given["setting_guide_title"].or_else(prompt.title)},
       {"message", given["setting_guide_message"].or_else(concat(kSettingGuide, "\n\n", prompt.description))},
       {"buttons", list({"取消", "跳转到设置"})},
       {"permissions", permissions}});
  flow->count = read_count_or(dialog_count_.get(), 0, std::numeric_limits<int64_t>::max(), 0);

  const bool may_ask = given["force_request_permission"].truthy() ||
                       flow->count < given["max_request_permission_count"].integer_or(1);
  detect_location_permission([this, flow, may_ask](bool granted, const Value& reply) {
    if (granted) return read_device_location(flow->cb);
    if (!may_ask) {
      flow->cb(false, lbs_error::PERMISSION_DENY, kDeniedForGood);
      return;
    }
    if (reply["status"] == kRefusedForGood) {
      show_setting_dialog(flow);
      flow->cb(false, lbs_error::PERMISSION_DENY, kDenied);
      return;
    }
    request_permission(flow);
  });
}

void Lbs::request_permission(const std::shared_ptr<Flow>& flow) {
  const auto ask_system = [this, flow] {
    use<Zuvoze>().async_call(kChannel, "ASYNC_REQUEST_LOCATION_PERMISSION", map(), {},
                             [this, flow](bool granted) {
                               if (granted) return read_device_location(flow->cb);
                               // On iOS the settings are the only way left.
                               if (on_ios()) show_setting_dialog(flow);
                               flow->cb(false, lbs_error::PERMISSION_DENY, kDenied);
                             });
  };
  if (on_ios()) return ask_system();
  if (!on_android()) {
    flow->cb(false, lbs_error::PERMISSION_DENY, kDenied);
    return;
  }
  show_usage_dialog(flow, [this, flow, ask_system] {
    dialog_count_.set(to_text(saturating_add(flow->count, 1)));
    ask_system();
  });
}

void Lbs::show_usage_dialog(const std::shared_ptr<Flow>& flow, Callback on_answer) {
  const Value custom = flow->options["show_custom_usage_dialog"];
  if (custom.is_callback()) {
    custom.callback()(on_answer);
    return;
  }
  use<Permission>().show_usage_dialog(flow->usage_dialog, on_answer);
}

void Lbs::show_setting_dialog(const std::shared_ptr<Flow>& flow) {
  const Callback on_answer = [this, flow](const Value& index) {
    dialog_count_.set(to_text(saturating_add(flow->count, 1)));
    if (index == kSettingsButton) use<Permission>().openSetting(map());
  };
  const Value custom = flow->options["show_custom_setting_usage_dialog"];
  if (custom.is_callback()) {
    custom.callback()(on_answer);
    return;
  }
  use<Permission>().show_usage_dialog(flow->setting_dialog, on_answer);
}

void Lbs::read_device_location(const Callback& cb) {
  use<Zuvoze>().async_call(kChannel, "ASYNC_GET_LOCATION", map(), {},
                           [cb](bool succ, const Value& body_or_code, const Value& body) {
                             if (succ) {
                               cb(true, body_or_code);
                               return;
                             }
                             cb(false, body["error_code"], body["error_msg"]);
                           });
}

void Lbs::describe(Exports& exports) {
  Vendor::describe(exports);
  exports.function("get_location", get_location);
  exports.function("detect_location_permission", detect_location_permission);
  exports.function("get_device_location", &Lbs::get_device_location);
}

}  // namespace vuvodez
