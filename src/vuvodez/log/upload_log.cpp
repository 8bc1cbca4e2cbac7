#include "vuvodez/log/upload_log.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/libs/base_api.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

void UploadLog::upload_client_log(std::string_view file_path_name) {
  upload(file_path_name, use<Sysinfo>().device_id(), {}, "upload_client_log ok. file_path_name = '%s'", {});
}

void UploadLog::upload_client_log_v2(std::string_view file_path_name, const Value& params, Callback cb) {
  const Value pzdid = use<Sysinfo>().pzdid();
  upload(file_path_name, pzdid.truthy() ? pzdid : use<Sysinfo>().device_id(), params.or_else(map()),
         "upload_client_log2 ok. file_path_name = '%s'", cb);
}

void UploadLog::upload(std::string_view path, const Value& device_id, const Value& ext,
                       std::string_view success_line, const Callback& cb) {
  Log& log = use<Log>();
  const LogArchive archive =
      read_log_archive(sdk(), path, max_size_, [&](const std::string& line) { log.plain(line); });
  if (archive.bytes.is_nil()) {
    log.plain(archive.refusal);
    use<HostCalls>().answer_later(cb, {false, -1, archive.refusal});
    return;
  }

  const Value player_id = use<Session>().PLAYER_INFO.get("player_id");
  FormData form(sdk());
  form.add_simple_part(
      "_json",
      smart_content(map({{"player_id", player_id}, {"device_id", device_id}, {"ext", ext}}), CT_JSON));
  form.add_part("log_file", archive.bytes, {}, {}, std::string(path));

  const std::string url = use<Config>().get_config(kLogCollectorService).text() + "/client_api/upload_log";
  log.plain("upload_client_log url ", url);
  use<HttpClient>().post(url, map({{"acceptable", CT_JSON}}), form.content_type(), form.build(),
                         [&log, line = format_text(success_line, {path}), cb](const Value& response) {
                           if (response["status"] == 200 && has_success_code(response["body"])) {
                             log.plain(line);
                             cb(true);
                           } else {
                             log.log(map({{"error", "send event error"}, {"resp", response}}));
                             cb(false, response["status"].or_else(-1), "request error");
                           }
                         });
}

void UploadLog::describe(Exports& exports) {
  exports.function("get_max_size", &UploadLog::get_max_size);
  exports.function("set_max_size", &UploadLog::set_max_size);
  exports.function("upload_client_log", [this](const Value& path) { upload_client_log(to_text(path)); });
  exports.function("upload_client_log_v2",
                   [this](const Value& path, const Value& params, const Callback& cb) {
                     upload_client_log_v2(to_text(path), params, cb);
                   });
}

}  // namespace vuvodez
