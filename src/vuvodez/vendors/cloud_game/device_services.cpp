// What only the player's phone can do during cloud play: input, clipboard, file checks, the store page, and
// the floater, tips and loading view over the stream. Inside the instance input and clipboard go to the
// phone.
#include "vuvodez/cloud_game/cloud_input_rpc.h"
#include "vuvodez/cloud_game/cloud_manager.h"
#include "vuvodez/core/text.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/cloud_game/cloud_game.h"
#include "vuvodez/vendors/zuvoze.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_cloud_game#";

}  // namespace

void CloudGameVendor::show_input_method(Callback cb, const Value& params) {
  const Value request = params.is_map() ? params : map();
  if (is_cloud_side()) {
    use<CloudInputRpc>().request_input([cb](const Value& code, const Value& msg) { cb(false, code, msg); },
                                       [cb](const Value& text) { cb(true, text); }, request);
    return;
  }
  use<Zuvoze>().answered_async_call(kChannel, "ASYNC_SHOW_INPUT_DIALOG", request, {},
                                    [cb](bool succ, const Value& code_or_body, const Value& body) {
                                      if (succ) {
                                        cb(true, code_or_body["input_content"]);
                                        return;
                                      }
                                      const Value code = code_or_body == INNER_ERR_CODE::INPUT_CANCELLED
                                                             ? Value(CLOUD_GAME_ERROR_CODES::INPUT_CANCELLED)
                                                             : code_or_body;
                                      cb(false, code, body["error_msg"].or_if_nil(""));
                                    });
}

void CloudGameVendor::clip_plain_text(const Value& label, const Value& text, Callback cb) {
  using namespace CLOUD_GAME_ERROR_CODES;
  // A refused text is answered at a later tick, as the phone's copy is.
  const auto refuse = [&](int code, std::string message) {
    use<HostCalls>().answer_later(cb, {false, code, std::move(message)});
  };
  if (text.is_nil()) return refuse(TEXT_LENGHT_EMPTY, "text length is empty");
  if (!text.is_text()) return refuse(TEXT_TYPE_INVALID, concat("text type is not string:", text.type_name()));
  if (text.text().size() > MAX_CLIP_TEXT_LEN) {
    return refuse(TEXT_LENGHT_BIGGER_THAN_4K, "text content length bigger than 4k");
  }
  const Value given_label = label.or_if_nil("");
  if (is_cloud_side()) {
    // The copy is reported as done before the phone has made it.
    use<CloudManager>().invoke_remote({}, "cloud_game.cloud_game_facade", "clip_plain_text",
                                      list({given_label, text}));
    cb(true);
    return;
  }
  use<Zuvoze>().answered_async_call(kChannel, "ASYNC_CLIP_PLAIN_TEXT",
                                    map({{"label", given_label}, {"text", text}}), {},
                                    [cb](bool succ, const Value& code, const Value& body) {
                                      if (succ) return cb(true), void();
                                      cb(false, code, body["error_msg"].or_if_nil(""));
                                    });
}

void CloudGameVendor::check_game_file_valid(const Value& params, Callback cb) {
  use<Zuvoze>().answered_async_call(kChannel, "ASYNC_BATCH_CHECK_FILE_VALID",
                                    params.is_map() ? params : map(), {},
                                    [this, cb](bool succ, const Value& body) {
                                      // A failed check counts no file as present.
                                      if (!succ) use<Log>().warn(kTag, "file check failed");
                                      cb(succ ? body : map({{"data", "{}"}}));
                                    });
}

void CloudGameVendor::refresh_app_download_state(const Value& download_state) {
  use<Zuvoze>().async_call(kChannel, "ASYNC_CHANGE_APP_DOWNLOAD_STATE",
                           map({{"download_state", download_state.truthy()}}), {}, {});
}

void CloudGameVendor::pull_appstore_download_page(const Value& app_id) {
  if (!app_id.truthy() || app_id == "") return use<Log>().error(kTag, "no app id for the store page");
  install_page_listener_(true);
  use<Zuvoze>().answered_async_call(kChannel, "ASYNC_PULL_APPSTORE_DOWNLOAD_PAGE", map({{"app_id", app_id}}),
                                    {}, [this] { install_page_listener_(false); });
}

void CloudGameVendor::init_floater_config(const Value& config) {
  cloud_sync_call("SYNC_INIT_FLOATER_CONFIG", config);
}
void CloudGameVendor::show_floater(const Value& floater) { cloud_sync_call("SYNC_SHOW_FLOATER", floater); }
void CloudGameVendor::hide_floater() { cloud_sync_call("SYNC_HIDE_FLOATER"); }

void CloudGameVendor::show_floater_tips(const Value& message, const Value& color) {
  cloud_sync_call("SYNC_SHOW_FLOATER_TIPS",
                  map({{"floater_tips_message", message}, {"floater_tips_color", color}}));
}

void CloudGameVendor::hide_floater_tips() { cloud_sync_call("SYNC_HIDE_FLOATER_TIPS"); }

void CloudGameVendor::show_tips(const Value& message) {
  use<Zuvoze>().cast(kChannel, "CAST_SHOW_TIPS", map({{"msg", message}}), {});
}

void CloudGameVendor::hide_tips() { use<Zuvoze>().cast(kChannel, "CAST_HIDE_TIPS", map(), {}); }
void CloudGameVendor::show_loading() { use<Zuvoze>().cast(kChannel, "CAST_SHOW_LOADING", map(), {}); }
void CloudGameVendor::hide_loading() { use<Zuvoze>().cast(kChannel, "CAST_HIDE_LOADING", map(), {}); }

}  // namespace vuvodez
