/*
 * Answers the device's single services under each system's own names, with Android taking commands
 * and iOS taking positional functions, while both work on the same members. A test reads those
 * members or feeds them, whatever the system. A scan needs two sides, the app's request and the
 * test's result, and `start_scan` and `finish_scan` let them come in either order. A restart
 * clears what belongs to the running app and keeps the album, the clipboard and a scan result
 * still waiting.
 */
#include "sandbox/host/feature_service.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "sandbox/host/json_argument.h"
#include "sandbox/host/qr_bitmap.h"

namespace vuvodez::sandbox {
namespace {

// What a brightness read gives while the app has set no value of its own.
constexpr double kSystemBrightness = 0.5;

}  // namespace

void FeatureService::install() {
  host_.sync_function("qrcode_gen_bmp", [](const std::string& text) {
    // Gives two values, a success flag and the image, the latter empty when no bitmap could be
    // made.
    const std::optional<std::string> image = qr_bitmap(text);
    return Values{image.has_value(), image};
  });
  if (host_.os() == Os::kAndroid) {
    install_android();
    install_android_controls();
  } else if (host_.os() == Os::kIos) {
    install_ios();
    install_ios_controls();
  } else {
    host_.sync_function("switch_to_game", [] { return 1; });
  }
}

void FeatureService::install_android() {
  // The reply is kept until a test ends the scan, unless a result is already waiting.
  host_.async_command("QRCODE_SCAN", [this](const Command&, Reply reply) { start_scan(reply); });
  host_.sync_command("SUPPORT_SAVE_TO_ALBUM", [](const Command&) { return true; });
  host_.async_command("SAVE_TO_ALBUM", [this](const Command& command, Reply reply) {
    reply.json(save_to_album(command.text("img_path"), command.params["need_delete"].is_true()));
  });
  host_.sync_command("COPY_CLIPBOARD", [this](const Command& command) {
    clipboard_ = command.params;
    return map({{"succ", true}});
  });

  host_.sync_command("SUPPORT_APP_REVIEWS", [](const Command&) { return map({{"support", true}}); });
  host_.async_command("APP_REVIEWS", [](const Command&, Reply reply) { reply.json(map({{"succ", true}})); });
  host_.set_feature("get_google_purchase_items", true);
  host_.async_command("GET_GOOGLE_PURCHASE_ITEMS", [this](const Command&, Reply reply) {
    // Read when the command runs, so a test can set the items after the install.
    reply.json(map({{"succ", true}, {"data", pre_order_items}}));
  });

  // The assignment is also the answer: it sets the flag and gives true.
  host_.sync_command("KILL_APP", [this](const Command&) { return was_killed_ = true; });
  host_.set_feature("get_system_properties", true);
  host_.sync_command("GET_SYSTEM_PROPERTIES", [this](const Command& command) {
    // A property that the test has not set gives the caller's own `default_value`.
    return map(
        {{"value", system_properties[command.text("key")].or_if_nil(command.params["default_value"])}});
  });
}

void FeatureService::install_android_controls() {
  host_.sync_command("GET_BRIGHTNESS", [this](const Command&) {
    return map({{"value", brightness_.value_or(kSystemBrightness)}});
  });
  host_.sync_command("SET_BRIGHTNESS",
                     [this](const Command& command) { return brightness_ = command.number("value"); });
  // Dropping the value makes the next read fall back to `kSystemBrightness`.
  host_.sync_command("RESET_BRIGHTNESS", [this](const Command&) { return brightness_ = std::nullopt; });
  host_.sync_command("SUPPORT_VIBRATE", [](const Command&) { return map({{"value", "true"}}); });
  host_.sync_command("VIBRATE", [](const Command& command) { return command.number("time") > 0; });

  host_.sync_command("IS_SENSOR_SHAKE_SUPPORT", [](const Command&) { return map({{"support", true}}); });
  host_.sync_command("ACT_SENSOR_SET_THRESHOLD",
                     [](const Command& command) { return command.number("value") > 0; });
  host_.sync_command("ACT_SENSOR_SHAKE_REGISTER", [this](const Command& command) {
    // The value does two things: above zero it starts listening and answers true, while zero or
    // less stops any listening and answers false.
    return listens_for_shakes_ = command.number("value") > 0;
  });
  host_.sync_command("ACT_SENSOR_SHAKE_UNREGISTER",
                     [this](const Command&) { return listens_for_shakes_ = false; });
}

void FeatureService::install_ios() {
  host_.async_function("qrcode_scan", [this](Reply reply) { start_scan(reply); });
  host_.sync_function("support_save_to_album", [] { return true; });
  host_.async_function("save_to_album",
                       [this](Reply reply, const std::string& path, std::string_view need_delete) {
                         // The flag arrives as text here, and nothing but "true" has the image
                         // deleted; Android passes a boolean.
                         reply.json(save_to_album(path, need_delete == "true"));
                       });
  host_.sync_function("copy_clipboard", [this](std::string_view params) {
    clipboard_ = record_argument(params);
    return true;
  });

  // Answers with no values, which just tells the caller that the call is over.
  host_.async_function("appstore_score", [](Reply reply) { reply.values(); });
  host_.async_function("appstore_write_comment",
                       [](Reply reply, std::string_view app_id) { reply.values(); });
  host_.async_function("get_purchase_items", [this](Reply reply) {
    reply.json(map({{"succ", true}, {"data", pre_order_items}}));
  });

  host_.sync_function("kill_app", [this] { was_killed_ = true; });
  host_.sync_function("get_cba_tweleve_info",
                      [] { return R"({"countryCode":"US","machine":"iPhone10,3"})"; });
}

void FeatureService::install_ios_controls() {
  host_.sync_function("get_brightness", [this] { return brightness_.value_or(kSystemBrightness); });
  host_.sync_function("set_brightness", [this](double value) { brightness_ = value; });
  host_.sync_function("reset_brightness", [this] { brightness_.reset(); });
  host_.sync_function("is_vibrate_support", [] { return true; });
  host_.sync_function("vibrate", [](double milliseconds) {});
  host_.sync_function("set_app_orientation", [](const Value& orientation) { return true; });

  host_.sync_function("is_shake_support", [] { return true; });
  host_.sync_function("set_threshold", [](double milliseconds) {});
  // Unlike on Android, the threshold does not matter: each call starts listening.
  host_.sync_function("register_shake", [this](double threshold) { listens_for_shakes_ = true; });
  host_.sync_function("unregister_shake", [this] { listens_for_shakes_ = false; });
}

void FeatureService::on_restart() {
  // The reply belongs to the run that has ended, so a later result must not reach it. `next_scan_`
  // stays and will answer the first scan of the new run.
  open_scan_.reset();
  brightness_.reset();
  listens_for_shakes_ = was_killed_ = false;
}

void FeatureService::shake(std::string_view event) {
  // A shake while nobody listens is dropped, not kept for later. The event travels as JSON text.
  if (listens_for_shakes_) host_.post("SHAKE_EVENT", {0, json::encode(map({{"event", event}})), ""});
}

void FeatureService::start_scan(Reply reply) {
  // The reply must be stored before `finish_scan` runs, which would otherwise find no open scan
  // and put the result back as the next one. A second request replaces the reply of the first.
  open_scan_ = std::move(reply);
  // The exchange empties `next_scan_`, so one result answers one scan.
  if (next_scan_) finish_scan(*std::exchange(next_scan_, std::nullopt));
}

void FeatureService::finish_scan(Scan scan) {
  // With no scan open the result waits, and a later one replaces it. For example, `scan("A")`
  // before the request stores "A"; the request then answers at once, on Android with {succ: true,
  // result: "A"}.
  if (!open_scan_) {
    next_scan_ = std::move(scan);
    return;
  }
  // Emptied before the answer goes out, so that a scan begun in response to it would not be wiped.
  const Reply reply = *std::exchange(open_scan_, std::nullopt);
  if (host_.os() == Os::kIos) {
    if (scan.text) reply.values({*scan.text});
  } else if (scan.text) {
    reply.json(map({{"succ", true}, {"result", *scan.text}}));
  } else {
    reply.json(map({{"succ", false}, {"err_code", 1}, {"err_msg", "cancel"}}));
  }
}

Value FeatureService::save_to_album(const std::string& image_path, bool need_delete) {
  const std::filesystem::path path = host_.device().local(image_path);
  std::error_code failure;
  // A missing file and a directory both end here. The error code keeps the check from throwing.
  if (!std::filesystem::is_regular_file(path, failure)) return map({{"code", 0}, {"msg", "no such image"}});
  std::ifstream image(path, std::ios::binary);
  // The bytes are copied into the album before the file may be deleted, so a test can still read
  // them.
  album_.emplace_back(std::istreambuf_iterator<char>(image), std::istreambuf_iterator<char>());
  // The image is already in the album, so the answer does not depend on the removal.
  if (need_delete) std::filesystem::remove(path, failure);
  return map({{"code", 1}, {"msg", "saved"}});
}

}  // namespace vuvodez::sandbox
