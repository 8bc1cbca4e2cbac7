#include "vuvodez/gateway/device_score.h"

#include <optional>
#include <utility>

#include "vuvodez/core/text.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/package_info.h"

namespace vuvodez {
namespace {

constexpr int kUnknownScore = -1;

struct Failure {
  Value code;
  Value message;
};

std::optional<Failure> failure_of(const Value& response) {
  const Value body = response["body"];
  if (response["status"] != 200) return Failure{response["status"], "HTTP error"};
  if (body.has("code") && body["code"] != 0) return Failure{body["code"], body["message"].or_else("")};
  if (body["code"] == 0 && body["data"]["result"].is_table()) return std::nullopt;
  return Failure{VUVODEZ_ERROR_CODES::HTTP_REQUEST_BODY_NIL, "the reply holds no score"};
}

void add_pc_hardware(const Value& device_info, const Value& hardware) {
  const Value models = list();
  for (const Value& adapter : hardware["gpus"].items()) {
    if (adapter.has("model")) models.push(adapter["model"]);
  }
  if (!models.empty()) device_info.set("gm", models);
  if (hardware["cpu"].is_table()) device_info.set("cm", hardware["cpu"]["model"]);
}

}  // namespace

void DeviceScore::get(Callback cb) {
  if (const Value score = stored_.get(); score.is_table()) {
    cb(true, score);
    return;
  }
  Sysinfo& sysinfo = use<Sysinfo>();
  // What the host lacks is said at the next tick, as a fetched score would be.
  if (!sysinfo.is_support_hardware_info()) {
    return use<HostCalls>().answer_later(
        std::move(cb), {false, DEVICE_SCORE_CODES::CODE_NATIVE_API_NOT_SUPPORT, "native api not support"});
  }
  const Value device_info = map({{"os", name_of(os())},
                                 {"pkg_info", use<PackageInfo>().get_pkg_info()},
                                 {"cm", sysinfo.get_cpu_model()}});
  if (!on_windows()) return request(device_info, std::move(cb));
  sysinfo.get_hardware_info([this, device_info, cb](const Value& hardware) {
    add_pc_hardware(device_info, hardware);
    request(device_info, cb);
  });
}

void DeviceScore::request(const Value& device_info, Callback cb) {
  use<HttpClient>().post(
      *use<Profile>().tesh_url("device_score"), map({{"acceptable", CT_JSON}, {"trace", false}}), CT_JSON,
      map({{"device_info", device_info}}), [this, cpu_model = device_info["cm"], cb](const Value& response) {
        on_response(response, cpu_model, cb);
      });
}

void DeviceScore::on_response(const Value& response, const Value& cpu_model, const Callback& cb) {
  if (const std::optional<Failure> failure = failure_of(response)) {
    use<Stat>().stat_action("device_score_server_error", {}, false,
                            map({{"cm", cpu_model}, {"err_code", to_number(failure->code)}}));
    cb(false, failure->code, failure->message);
    return;
  }
  const Value score = response["body"]["data"]["result"];
  stored_.set(score);
  if (score["cpu"] == kUnknownScore || score["gpu"] == kUnknownScore) {
    use<Stat>().stat_action("device_score_missing", {}, false, map({{"cm", cpu_model}}));
  }
  cb(true, score);
}

}  // namespace vuvodez
