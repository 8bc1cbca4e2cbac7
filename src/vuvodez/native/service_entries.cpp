#include "vuvodez/native/service_entries.h"

#include "vuvodez/account/age_mark/age_mark.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/file_download.h"
#include "vuvodez/log/media_log/media_log.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/native_reply.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/vendors/social/social.h"

namespace vuvodez::native_entries {
namespace {

using native_reply::FAIL;
using native_reply::notify;
using native_reply::SUCC;

constexpr int kNoCode = 0;
constexpr std::string_view kNoMessage = "fail";

// The age mark's answer: (true, record) or (false, code, message).
Callback age_mark_reply(const Callback& cb) {
  return [cb](bool ok, const Value& record_or_code, const Value& message) {
    if (ok) {
      notify(cb, SUCC, "succ", record_or_code.is_table() ? record_or_code : map());
      return;
    }
    notify(cb, record_or_code.or_else(kNoCode), message.or_else(kNoMessage));
  };
}

// The page's start-up data says where and in which language it runs.
void inject_startup_data(Sdk& sdk, const Value& injection) {
  if (!injection.is_table()) return;
  Config& config = sdk.use<Config>();
  for (const auto& [pattern, entry] : injection.entries()) {
    if (!entry.is_table()) continue;
    if (!entry["startupData"].is_table()) entry.set("startupData", map());
    const Value data = entry["startupData"];
    data.set("area", config.get_config("district"));
    data.set("language", to_lower(config.get_config("lang").text_or("")));
    data.set("pkg_info", sdk.use<PackageInfo>().get_pkg_info());
  }
}

}  // namespace

void describe_age_mark(Sdk& sdk, Exports& exports) {
  exports.function("get_age_mark", [&sdk](const Value& opts, Callback cb) {
    sdk.use<AgeMark>().get_age_mark(opts.is_table() ? opts : Value(), age_mark_reply(cb));
  });
  exports.function("open_age_mark_page", [&sdk](Callback cb) {
    sdk.use<AgeMark>().open_age_mark_page([cb](bool ok, const Value& code, const Value& message) {
      if (ok) {
        notify(cb, SUCC, "succ");
        return;
      }
      notify(cb, code.or_else(kNoCode), message.or_else(kNoMessage));
    });
  });
}

void describe_config(Sdk& sdk, Exports& exports) {
  exports.function("set_config", [&sdk](std::string_view key, const Value& value) {
    sdk.use<Config>().set_config(key, value);
  });
  exports.function("get_config", [&sdk](std::string_view key, Callback cb) {
    const Value value = sdk.use<Config>().get_config(key);
    const std::optional<std::string> json = value.is_table() ? json::encode(value) : std::nullopt;
    cb(json ? *json : to_text(value));
  });
  exports.function("get_config_orig_type", [&sdk](std::string_view key, Callback cb) {
    const Value value = sdk.use<Config>().get_config(key);
    value.is_nil() ? cb() : cb(value);
  });
}

void describe_logbus(Sdk& sdk, Exports& exports) {
  exports.function("commit_event", [&sdk](const Value& event_name, const Value& param, const Value& opts) {
    const Value options = opts.is_table() ? opts : map();
    if (!options.has("only_once")) options.set("only_once", false);
    if (!options.has("medias") && !options.has("include_all_medias")) {
      options.set("include_all_medias", true);
      options.set("medias", list({"JF"}));
    }
    sdk.use<MediaLog>().commit_event(event_name, param, options);
  });
}

void describe_share(Sdk& sdk, Exports& exports) {
  exports.function("share", [&sdk](const Value& platform, const Value& params, Callback callback) {
    Social& social = sdk.use<Social>();
    if (!social.is_support(platform).truthy()) {
      notify(callback, FAIL, "platform not support");
      return;
    }
    social.share(platform, params.is_table() ? params : map(),
                 [callback](bool ok, const Value& code, const Value& message) {
                   if (ok) {
                     notify(callback, SUCC, "share success");
                     return;
                   }
                   notify(callback, FAIL, "share fail", map({{"code", code}, {"msg", message}}));
                 });
  });
}

void describe_system_info(Sdk& sdk, Exports& exports) {
  exports.function("get_cutout_info", [&sdk](Callback cb) { sdk.use<Sysinfo>().cutout_async(cb); });
}

void describe_webview(Sdk& sdk, Exports& exports) {
  exports.function("init", [] {});
  exports.function("open", [&sdk](const Value& params, Callback on_close, Callback on_js) {
    const Value url = params["url"];
    if (!url.has_text()) {
      notify(on_close, FAIL, "url为空");
      return;
    }
    const Value options = params["options"];
    if (options["open_browser"].is_true()) {
      sdk.use<Sysinfo>().open_url(url);
      return;
    }
    const Value injection = params["injection"];
    inject_startup_data(sdk, injection);
    sdk.use<WebView>().open(
        url, injection, options, [on_js](const Value& message) { notify(on_js, SUCC, "", message); },
        [on_close](const Value&) { notify(on_close, SUCC, {}); });
  });
}

void describe_file(Sdk& sdk, Exports& exports) {
  exports.function("download_file", [&sdk](const Value& url, const Value& opts, const Value& cb) {
    const Callback done = cb.callback();
    if (!done) return;
    sdk.use<FileDownload>().download_file(
        url, opts.is_table() ? opts : map(),
        Callback([done](bool ok, const Value& data_or_code, const Value& message) {
          if (ok) {
            done(map({{"code", SUCC}, {"msg", "succ"}, {"data", data_or_code}}));
            return;
          }
          done(map({{"code", data_or_code.or_else(kNoCode)}, {"msg", message.or_else(kNoMessage)}}));
        }));
  });
}

}  // namespace vuvodez::native_entries
