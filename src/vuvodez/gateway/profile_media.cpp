// Profile: photos, voice clips, speech recognition and the device score.
#include <algorithm>
#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/device_score.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/libs/signature.h"
#include "vuvodez/runtime/config.h"

namespace vuvodez {
namespace {

constexpr std::string_view kAmr = "amr";
constexpr int kDefaultAmrRate = 16000;

// Files lie in two levels of folders, each named by two bytes of their id; a short id leaves the names
// shorter.
constexpr size_t kFolderBytes = 2;

std::string folders_from_start(std::string_view id) {
  const std::string_view first = id.substr(0, kFolderBytes);
  return concat(first, '/', id.substr(first.size(), kFolderBytes), '/');
}

std::string folders_from_end(std::string_view id) {
  const std::string_view tail = id.substr(id.size() - std::min(id.size(), 2 * kFolderBytes));
  const size_t split = tail.size() - std::min(tail.size(), kFolderBytes);
  return concat(tail.substr(0, split), '/', tail.substr(split), '/');
}

FormData speech_form(Sdk& sdk, const Value& opt) {
  const Value format = opt["format"];
  const bool is_amr = format == kAmr;
  const Value request = map({{"rate", is_amr ? opt["sampling_rate"].or_else(kDefaultAmrRate) : Value(0)},
                             {"lan", "zh"},
                             {"transform", opt["transform"].or_if_nil(true).is_true() ? 1 : 0}});
  FormData form(sdk);
  form.add_simple_part("type", format);
  form.add_part("audio", opt["bytes"], is_amr ? "audio/amr" : "audio/m4a", "binary", concat("audio", format));
  form.add_part("_json", request, CT_JSON);
  return form;
}

Value speech_result(const Value& response) {
  const auto failure = [](const Value& message) {
    return map({{"succ", false}, {"message", message}, {"text", ""}});
  };
  const Value body = response["body"];
  if (response["status"] != 200) return failure(concat("http error: ", response["status"]));
  if (body["code"] != 0) return failure(body["err_msg"]);

  Value result = map({{"succ", true}});
  for (std::string_view field : {"text", "id", "sign", "type", "duration"}) result.set(field, body[field]);
  return result;
}

}  // namespace

std::string Profile::media_url(std::string_view kind, std::string_view id) {
  return concat(use<Config>().get_config("tesh-cdn").text(), '/', product_code(), '/', kind, '/',
                folders_from_end(id), id);
}

std::optional<std::string> Profile::photo_url(const Value& photo, PhotoSize size) {
  if (!photo["id"].is_text()) return std::nullopt;
  const std::string id = photo["id"].text();
  const Value source = photo["source"];
  const bool is_thumbnail = size == PhotoSize::kThumbnail;
  if (source == "MOMO") {
    return concat("https://", settings().momo_image_host, "/album/", folders_from_start(id), id,
                  is_thumbnail ? "_S.jpg" : "_L.jpg");
  }
  if (source == "TESH" && is_thumbnail) return media_url("image", id) + "_t.jpg";
  if (source == "TESH" && photo["type"].is_text())
    return concat(media_url("image", id), "_o.", photo["type"]);
  if (source == "CHANGBA" || source == "FB") return id;
  return std::nullopt;
}

std::optional<std::string> Profile::get_thumb_url(const Value& photo) {
  return photo_url(photo, PhotoSize::kThumbnail);
}

std::optional<std::string> Profile::get_origin_url(const Value& photo) {
  return photo_url(photo, PhotoSize::kOriginal);
}

std::string Profile::get_audio_url(std::string_view id, const std::optional<std::string>& type) {
  return concat(media_url("audio", id), '.', type ? *type : kAmr);
}

void Profile::speech_recognize(const Value& opt, Callback cb, const Value& ext) {
  require(opt["format"].is_text() && opt["bytes"].is_text(), "opt should hold format and bytes");
  const FormData form = speech_form(sdk(), opt);
  const Value params = ext["use_tiklo_token"].truthy()
                           ? request_params(kPlayerTokenHeader, get_player_token())
                           : account_params();
  use<HttpClient>().post(*tesh_url("transform_v2"), params, form.content_type(), form.build(),
                         [cb](const Value& response) { cb(speech_result(response)); });
}

void Profile::get_device_score(Callback cb) { use<DeviceScore>().get(std::move(cb)); }

void Profile::describe_media(Exports& exports) {
  exports.function("get_thumb_url", &Profile::get_thumb_url);
  exports.function("get_origin_url", &Profile::get_origin_url);
  exports.function("get_audio_url", &Profile::get_audio_url);
  exports.function("speech_recognize", &Profile::speech_recognize);
  exports.function("get_device_score", &Profile::get_device_score);
}

}  // namespace vuvodez
