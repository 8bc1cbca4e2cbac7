/*
 * Downloads files over HTTP, sharing one transfer among the callers that want the same
 * destination. downloading_files_ maps each destination to its waiters and has an entry only while
 * a transfer runs. The response handler settles the file first, then removes the entry and answers
 * the waiters, so they find the file in place when told of success.
 */
#include "vuvodez/res/res_download.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/res/http_res_utils.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

namespace {
constexpr std::string_view kTag = "res_check#vuvodez_res_download";
constexpr std::string_view kPartialSuffix = "_dl_bak_";
constexpr std::string_view kRemover = "resource file download";
constexpr int kShortTimeoutMs = 5000;
constexpr int kOk = 200;
}  // namespace

// Sent with a nil type when a transfer starts and with the outcome when it ends. Requests that
// join a transfer or find the file present send nothing.
void ResDownload::stat(const Value& key, const Value& type) {
  use<Log>().debug(kTag, "action=res_download, key=", key);
  use<Stat>().stat_action("res_download", type, {}, map({{"url", key}}));
}

void ResDownload::download(const Value& request, Callback callback) {
  require(request["url"].has_text() && request["dest"].has_text(), "download needs url and dest");
  const std::string url = request["url"].text(), dest = request["dest"].text();
  const std::string temp = dest + std::string(kPartialSuffix);
  const Value key = request["key"].or_else("");
  HttpResUtils& utils = use<HttpResUtils>();
  if (utils.is_file_exists(dest)) {
    use<Log>().debug(kTag, "download check_file_state downloaded, return true directly");
    callback(true);
    return;
  }
  // A false return means that a transfer for this destination is running. The new caller shares
  // its result, and its own url, checksum and timeout are not used.
  if (!downloading_files_[dest].add(callback)) return;
  stat(key, {});
  const Value params =
      map({{"file", temp}, {"checksum", request["checksum"]}, {"timeout", request["timeout"]}});
  // A forced update gives up sooner: 5 seconds each for connecting and for receiving data.
  if (request["force_update"].is_true()) {
    params.update(map({{"connectionTimeout", kShortTimeoutMs}, {"dataRetrievalTimeout", kShortTimeoutMs}}));
  }
  use<HttpClient>().get(url, params, [this, url, dest, temp, key](const Value& response) {
    const Value status = response["status"].or_else(RESOURCE_UPDATE_ERROR_CODES::RES_RESPONSE_INVALID);
    HttpResUtils& utils = use<HttpResUtils>();
    bool succ = status == kOk;
    Values result;
    // A 200 still fails if the destination must be kept or the rename fails. The keep check comes
    // first, so no rename is tried over a kept file.
    if (succ && (utils.kept_destination(dest, kRemover) || !utils.os_rename(temp, dest).first)) {
      // The caller would unpack a file that is not there.
      succ = false;
      result = {false, VUVODEZ_ERROR_CODES::RES_DOWNLOAD_RENAME_FAILED, "download failed"};
    } else if (succ) {
      result = {true, status, Value()};
    } else {
      // Only a checksum mismatch removes the temporary file; after other failures it stays where
      // it is.
      if (status == VUVODEZ_ERROR_CODES::RES_DOWNLOAD_MD5_MISMATCH) {
        use<Log>().warn(kTag, "download failed, for download md5 mismatch, remove temp file:", temp);
        utils.remove_unkept(temp, kRemover);
      }
      result = {false, status, "download failed"};
    }
    // The list is taken before anyone is answered, so a waiter that asks again starts a new transfer.
    Waiters waiters = std::move(downloading_files_[dest]);
    downloading_files_.erase(dest);
    waiters.answer(result);
    stat(key, succ);
    if (succ) {
      use<Log>().debug(kTag, "download succ:", url);
    } else {
      use<Log>().debug(kTag, "download failed, msg:", result[2], ", url:", url);
    }
  });
}

void ResDownload::describe(Exports& exports) {
  exports.function("download", &ResDownload::download);
  exports.function("register_download_state_listener", &ResDownload::register_download_state_listener);
}

}  // namespace vuvodez
