// The server-list half of the launcher: tickets and details, kept in files by hash.
#include <string>
#include <utility>
#include <vector>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/services/launcher/launcher.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#vuvodez_launcher";
constexpr std::string_view kAction = "mivo_server_info_list_end";
constexpr std::string_view kTextSuffix = "_sl_cache", kTableSuffix = "_sl_cache_v2";

// A table among the items has no text but its address, so it is refused as `what`.
Value joined(const Value& items, std::string_view what) {
  if (!items.is_table()) return {};
  std::vector<std::string> parts;
  for (const Value& item : items.items()) parts.push_back(id_text(item, what));
  return join(parts, ",");
}

// The callback may stand in place of the tags.
std::pair<Value, Callback> tags_and_callback(const Value& tags, const Value& cb) {
  if (tags.is_callback()) return {Value(), tags.callback()};
  return {tags, cb.callback()};
}

}  // namespace

std::string Launcher::server_list_query(const Value& params) {
  Config& config = use<Config>();
  const Value realm_types = params["realm_types"];
  const Value query =
      map({{"zone", config.get_config("zone").or_if_nil("CN")},
           {"lang", config.get_config(config_key::LANG)},
           {"tags", joined(params["tags"], "a tag")},
           {"server_ids", joined(params["server_ids"], "a server id")},
           {"server_groups", joined(params["server_groups"], "a server group")},
           {"fields", joined(params["fields"], "a field")},
           {"channel", get_full_channel()},
           {"realm_types", realm_types.empty() ? Value() : joined(realm_types, "a realm type")}});
  std::string text = url::urlencode(query);
  // The caller's own parameters follow a marker, so that the service can tell them from the fixed ones.
  if (params["ext"].is_table()) text += concat("&ext=true&", url::urlencode(params["ext"]));
  return text;
}

void Launcher::server_list_ticket_with_params(Callback cb, const Value& params) {
  const std::string address =
      concat(url_of(LAUNCHER_PATH::SERVER_LIST_TICKET), "?", server_list_query(params));
  use<Log>().plain(address);
  use<HttpClient>().get(address, map({{"acceptable", CT_JSON}, {"trace", true}}),
                        [cb = std::move(cb)](const Value& response) {
                          const Value body = response["body"];
                          if (response["status"] != 200) {
                            cb(false, response["status"], "get failed");
                          } else if (!body["hash"].has_text() && !body["hash"].is_number()) {
                            cb(false, QUARVEL_ERROR_CODE::QUARVEL_TICKET_HASH_INVALID, "ticket hash invalid");
                          } else {
                            cb(true, to_text(body["hash"]), body["time"]);
                          }
                        });
}

void Launcher::server_list_ticket(const Value& tags, Callback cb) {
  server_list_ticket_with_params(std::move(cb), map({{"tags", tags}}));
}

void Launcher::server_list_detail(const Value& ticket, Callback cb) {
  Config& config = use<Config>();
  const Value query = map(
      {{"zone", config.get_config("zone").or_if_nil("CN")}, {"lang", config.get_config(config_key::LANG)}});
  use<HttpClient>().get(
      url::url_query(url_of(LAUNCHER_PATH::SERVER_LIST_DETAIL, id_text(ticket, "the ticket")), query),
      map({{"raw_body", true}, {"trace", true}}), [cb = std::move(cb)](const Value& response) {
        if (response["status"] == 200) {
          cb(true, response["body"].text_or(""));
        } else {
          cb(false, response["status"]);
        }
      });
}

void Launcher::server_list_ticket_detail_with_params(Callback cb, const Value& params) {
  server_list_cached(Form::kText, std::move(cb), params);
}

void Launcher::server_list_ticket_detail_with_params_v2(Callback cb, const Value& params) {
  server_list_cached(Form::kTable, std::move(cb), params);
}

void Launcher::server_list_cached(Form form, Callback cb, const Value& params) {
  const Callback report = [this, cb = std::move(cb)](Args answer) {
    cb.apply(answer);
    if (answer[0].truthy()) {
      use<QualityLog>().commit_action_succ_main(kAction);
    } else {
      use<QualityLog>().commit_action_fail_main(kAction, {}, answer[1], answer[2]);
    }
  };
  server_list_ticket_with_params(
      [this, form, report](Args answer) {
        if (!answer[0].truthy()) return report.apply(answer), void();
        const Value hash = answer[1];
        const std::optional<std::string> path =
            cache_path(concat(hash.text(), form == Form::kText ? kTextSuffix : kTableSuffix));
        FileSystem& files = use<FileSystem>();
        if (path) {
          const std::optional<std::string> stored = files.readfile_fullpath(*path);
          const Value cached = json::decode(stored.value_or(""));
          if (form == Form::kTable && !cached.is_nil()) return report(true, cached), void();
          if (form == Form::kText && !json::decode(cached["detail"].text()).is_nil()) {
            return report(true, cached["detail"]), void();
          }
          // Only decodable details are written: a file that holds none was spoilt on the disk.
          if (stored && !stored->empty()) use<Log>().warn(kTag, "record file is corrupt: ", *path);
        }
        server_list_detail(hash, [this, form, hash, path, report](Args detail_answer) {
          if (!detail_answer[0].truthy()) return report(false, detail_answer[1]), void();
          const Value text = detail_answer[1];
          const Value document = json::decode(text.text());
          if (document.is_nil()) {
            return report(false, GLOBAL_QUARVEL_ERROR_CODE::GLOBAL_QUARVEL_JSON_DECODE_ERROR,
                          "detail decode failed"),
                   void();
          }
          if (path) {
            const Value stored =
                form == Form::kText ? Value(json::encode(map({{"hash", hash}, {"detail", text}}))) : text;
            if (stored.is_text()) use<File>().replace(*path, stored.text(), /*is_full_path=*/true);
          }
          form == Form::kText ? report(true, text) : report(true, document);
        });
      },
      params);
}

void Launcher::describe_server_list(Exports& exports) {
  exports.function("server_list_ticket_with_params", &Launcher::server_list_ticket_with_params);
  exports.function("server_list_ticket", [this](const Value& tags, const Value& cb) {
    const auto [given_tags, callback] = tags_and_callback(tags, cb);
    server_list_ticket_with_params(callback, given_tags.is_nil() ? map() : map({{"tags", given_tags}}));
  });
  exports.function("server_list_detail", &Launcher::server_list_detail);
  exports.function("server_list_ticket_detail_with_params", &Launcher::server_list_ticket_detail_with_params);
  exports.function("server_list_ticket_detail_with_params_v2",
                   &Launcher::server_list_ticket_detail_with_params_v2);
  exports.function("server_list_ticket_detail", [this](const Value& tags, const Value& cb) {
    const auto [given_tags, callback] = tags_and_callback(tags, cb);
    server_list_ticket_detail_with_params(callback, map({{"tags", given_tags}}));
  });
  exports.function("server_list_ticket_detail_v2", [this](const Value& tags, const Value& cb) {
    const auto [given_tags, callback] = tags_and_callback(tags, cb);
    server_list_ticket_detail_with_params_v2(callback, map({{"tags", given_tags}}));
  });
}

}  // namespace vuvodez
