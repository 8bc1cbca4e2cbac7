#include "vuvodez/account/age_mark/age_mark.h"

#include <utility>

#include "vuvodez/account/user_center/envelope.h"
#include "vuvodez/account/user_center/protocol.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/timer.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/runtime/versions.h"
#include "vuvodez/webview/web_config.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "age_mark#age_mark";
constexpr std::chrono::seconds kJoinWindow = 3s;
constexpr int kNoCode = 0, kNoPage = -1;

Value ignoring_cache() { return map({{"ignoreCache", true}}); }

Value injection_for(std::string_view address) {
  const std::string text(trim(address));
  std::optional<std::string> host = url::parse(text).host;
  if (!host) host = url::parse("//" + text).host;  // The service may leave the scheme out.
  if (!host || host->empty()) return map();
  return map({{injection_key_of(*host), map({{"transparent", false}, {"startupData", map()}})}});
}

}  // namespace

void AgeMark::init() {
  if (std::exchange(is_inited_, true)) return;
  use<Topics>().subscribe_once(topic::quarvel::INITED, [this] { preload(); });
  use<Topics>().publish(topic::age::INITED, true);
}

void AgeMark::preload() {
  if (use<Config>().is_multi_region()) return;
  get_age_mark(ignoring_cache(), [this](bool ok) { use<Log>().debug(kTag, "preload result: ", ok); });
}

void AgeMark::get_age_mark(const Value& opts, Callback cb) {
  if (use<Config>().is_multi_region()) {
    // What the build lacks answers at a later tick, as a fetch does.
    use<HostCalls>().answer_later(std::move(cb), {false, kNoCode, "unsupport overseas"});
  } else if (cached_.truthy() && !opts["ignoreCache"].is_true()) {
    cb(true, deep_copy(cached_));
  } else if (fetch_started_ && sdk().wall_time() - *fetch_started_ <= kJoinWindow.count()) {
    if (cb) join_fetch(opts, std::move(cb));
  } else {
    fetch_started_ = sdk().wall_time();
    fetch(opts, std::move(cb));
  }
}

void AgeMark::join_fetch(const Value& opts, Callback cb) {
  const int64_t key = ++waiters_joined_;
  waiters_[key] = std::move(cb);
  use<Timer>().once(kJoinWindow, [this, key, opts] {
    if (const auto waiter = waiters_.extract(key)) fetch(opts, waiter.mapped());
  });
}

void AgeMark::fetch(const Value& opts, Callback cb) {
  const Value request = map({{"bizId", "ageInfo"}});
  request.update(opts);
  request.erase("ignoreCache");
  request.erase("ageInfoFormat");

  auto on_reply = [this, cb = std::move(cb)](bool ok, const Value& data_or_code, const Value& message) {
    if (!ok) return finish_fetch(cb, {false, data_or_code.or_else(kNoCode), message.or_else("error")});
    if (!data_or_code.is_table()) return finish_fetch(cb, {false, kNoCode, "resp body miss"});
    cached_ = data_or_code;
    finish_fetch(cb, {true, deep_copy(cached_)});
  };
  constexpr std::string_view kApi = UserCenterProtocol::SERVICE::GAME_DISPLAY_INFOS;
  const std::string address = concat(base_url_.value_or(settings().age_mark_site), "/mivoclient/", kApi,
                                     envelope::query(sdk(), CODE_VERSION));
  use<UserCenterProtocol>().post_to(address, kApi, request, on_reply, map({{"log_level", LOG_LEVEL::LOW}}));
}

void AgeMark::finish_fetch(const Callback& cb, Args results) {
  fetch_started_.reset();
  const std::map<int64_t, Callback> waiters = std::exchange(waiters_, {});
  cb.apply(results);
  for (const auto& [key, waiter] : waiters) waiter.apply(results);
}

void AgeMark::open_age_mark_page(Callback cb) {
  if (page_address().has_text() && !use<Config>().is_multi_region()) return open_page(cb);
  get_age_mark(ignoring_cache(), [this, cb](bool ok, const Value& code, const Value& message) {
    if (ok) return open_page(cb);
    cb(false, code, message);
  });
}

void AgeMark::open_page(const Callback& cb) {
  const Value address = page_address();
  if (!address.has_text()) {
    cb(false, kNoPage, "ageInfoH5 data miss");
    return;
  }
  use<WebView>().open(address, injection_for(address.text()),
                      map({{"compactMode", true}, {"use_fragment", true}, {"hide_close_btn", false}}));
  cb(true);
}

void AgeMark::describe(Exports& exports) {
  exports.function("init", &AgeMark::init);
  exports.function("set_base_url", &AgeMark::set_base_url);
  exports.function("get_age_mark", &AgeMark::get_age_mark);
  exports.function("open_age_mark_page", &AgeMark::open_age_mark_page);
}

}  // namespace vuvodez
