// The announcement half of the launcher: tickets, details, their cache files, red dots and the page.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vuvodez/badge/badge_anns.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/core/id_text.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/cdn_config.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/platform/web_view.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/services/launcher/launcher.h"
#include "vuvodez/webview/web_queue.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#vuvodez_launcher";
constexpr std::string_view kCacheSuffix = "_ticket_cache";
constexpr std::string_view kDetailFailed = "get detail failed";
constexpr std::string_view kHashInvalid = "ticket hash invalid";

// A list joined with ",", a text as it is, anything else nothing.
Value tags_text(const Value& tags) {
  if (tags.is_text()) return tags;
  if (!tags.is_list() && !(tags.is_table() && tags.empty())) return {};
  std::vector<std::string> parts;
  for (const Value& tag : tags.items()) parts.push_back(id_text(tag, "an announcement tag"));
  return join(parts, ",");
}

bool is_body_nil(const Value& body) {
  return !body.is_table() || body["code"] == VUVODEZ_ERROR_CODES::HTTP_REQUEST_BODY_NIL;
}

// A ticket's hash: a text or a number that is not empty; nil otherwise.
Value hash_of(const Value& body) {
  const std::optional<std::string> hash = read_key(body["hash"]);
  return hash && !hash->empty() ? Value(*hash) : Value();
}

std::vector<std::string> sorted_texts(const Value& types) {
  std::vector<std::string> texts;
  for (const Value& type : types.items()) texts.push_back(id_text(type, "an announcement type"));
  std::sort(texts.begin(), texts.end());
  return texts;
}

// Sorts the caller's own list.
std::string sort_types(const Value& types) {
  const std::vector<std::string> texts = sorted_texts(types);
  if (types.is_table()) {
    types.clear();
    for (const std::string& text : texts) types.push(text);
  }
  return join(texts, ",");
}

}  // namespace

// Every end of an announcement operation is reported with the server as `p1`.
void Launcher::commit_before_role(std::string_view action, const Value& type, const Value& server,
                                  Args answer) {
  const Value params = map({{"p1", server}});
  if (answer[0].truthy()) {
    commit_succ_before_role(action, type, params);
  } else {
    commit_fail_before_role(action, type, answer[1], answer[2], params);
  }
}

Value Launcher::ticket_query(const Value& tags, const Value& server) {
  Config& config = use<Config>();
  const Value mode = use<PackageInfo>().get_pkg_info()[PKG_INFO_KEY::KEY_CLOUD_GAME_RUN_MODE];
  const bool in_cloud =
      mode == MOBILE_RUN_MODE::MODE_RUN_CONNECT_REMOTE || mode == MOBILE_RUN_MODE::MODE_RUN_IN_CLOUD_SIDE;
  return map({{"zone", config.get_config("zone").or_if_nil("CN")},
              {"lang", config.get_config(config_key::LANG)},
              {"server", server},
              {"channel", get_full_channel()},
              {"client_mode", in_cloud ? "CLOUD" : "NORMAL"},
              {"tags", tags_text(tags)}});
}

Value Launcher::ticket_body(const Value& type_field, const Value& types, const Value& tags,
                            const Value& server, const Value& ext) {
  const Value body = ticket_query({}, server);
  body.set(type_field.text(), types);
  body.update(ext);
  if (tags.is_text()) body.set("tags", list({tags}));
  if (tags.is_list()) body.set("tags", tags);
  return body;
}

// Sends a ticket request: POST with the game's extension fields, else GET. A readable body goes to `on_body`.
void Launcher::ask_ticket(std::string_view path, std::string_view post_path, const Value& post_body,
                          const Value& query, const Value& ext, Callback cb,
                          std::function<void(const Callback&, const Value&)> on_body) {
  const auto on_reply = [cb = std::move(cb), on_body = std::move(on_body)](const Value& response) {
    const Value body = response["body"];
    if (response["status"] != 200) {
      cb(false, response["status"]);
    } else if (is_body_nil(body)) {
      cb(false, QUARVEL_ERROR_CODE::QUARVEL_ERROR_GET_NULL_BODY, "resp body is nil");
    } else {
      on_body(cb, body);
    }
  };
  const Value params = map({{"acceptable", CT_JSON}});
  if (ext.is_table() && !ext.empty()) {
    use<HttpClient>().post(url_of(post_path), params, CT_JSON, post_body, on_reply);
  } else {
    use<HttpClient>().get(url::url_query(url_of(path), query), params, on_reply);
  }
}

void Launcher::ticket(const Value& ann_type, const Value& tags, const Value& server, Callback cb,
                      const Value& ext) {
  const bool posts = ext.is_table() && !ext.empty();
  ask_ticket(concat(LAUNCHER_PATH::TICKET, id_text(ann_type, "the announcement type")),
             LAUNCHER_PATH::TICKET_POST, posts ? ticket_body("type", ann_type, tags, server, ext) : Value(),
             ticket_query(tags, server), ext, std::move(cb), [](const Callback& cb, const Value& body) {
               if (hash_of(body).is_nil()) {
                 cb(false, QUARVEL_ERROR_CODE::QUARVEL_TICKET_HASH_INVALID, kHashInvalid);
               } else {
                 cb(true, hash_of(body), body["time"]);
               }
             });
}

void Launcher::tickets(const Value& ann_types, const Value& tags, const Value& server, Callback cb,
                       const Value& ext) {
  const bool posts = ext.is_table() && !ext.empty();
  // The GET form sorts the types, so that one set of types always has one address. Either form needs a
  // text of each type, as its report names them.
  if (posts) sorted_texts(ann_types);
  const std::string path = posts ? "" : concat(LAUNCHER_PATH::TICKETS, sort_types(ann_types));
  ask_ticket(path, LAUNCHER_PATH::TICKETS_POST,
             posts ? ticket_body("types", ann_types, tags, server, ext) : Value(), ticket_query(tags, server),
             ext, std::move(cb), [](const Callback& cb, const Value& body) { cb(true, body["tickets"]); });
}

void Launcher::detail(const Value& ticket, Callback cb) {
  use<HttpClient>().get(url_of(LAUNCHER_PATH::DETAIL, id_text(ticket, "the ticket")),
                        map({{"raw_body", true}}), [ticket, cb = std::move(cb)](const Value& response) {
                          if (response["status"] == 200) {
                            cb(true, response["body"].text_or(""), ticket);
                          } else {
                            cb(false, response["status"], kDetailFailed);
                          }
                        });
}

Value Launcher::get_ticket_cache(const Value& ann_type, const Value& hash) {
  const std::optional<std::string> type = read_key(ann_type);
  if (!hash.has_text() || !type) return {};
  const std::optional<std::string> path = cache_path(concat(*type, kCacheSuffix));
  if (!path) return {};
  const std::optional<std::string> text = use<FileSystem>().readfile_fullpath(*path);
  if (!text) return {};
  const Value record = json::decode(*text);
  // Only decodable details are written, so a record whose detail is no JSON text was spoilt on the disk.
  if (!record["body"].is_text() || json::decode(record["body"].text()).is_nil()) {
    use<Log>().warn(kTag, "record file is corrupt: ", *path);
    return {};
  }
  if (record["hash"] != hash) {
    use<Log>().debug(kTag, "ticket_detail  decode cache failed");
    return {};
  }
  return record;
}

// Only a detail that decodes is kept: a broken one is fetched again next time.
void Launcher::write_ticket_cache(const Value& ann_type, const Value& hash, const Value& ticket,
                                  const Value& body) {
  const std::optional<std::string> type = read_key(ann_type);
  if (!type) return;
  const std::optional<std::string> path = cache_path(concat(*type, kCacheSuffix));
  if (!path || json::decode(body.text()).is_nil()) return;
  const auto text = json::encode(map({{"hash", hash}, {"ticket", ticket}, {"body", body}}));
  if (text) use<File>().replace(*path, *text, /*is_full_path=*/true);
}

void Launcher::ticket_detail(const Value& ann_type, const Value& tags, const Value& server, Callback cb,
                             const Value& ext) {
  const Callback report = [this, ann_type, server, cb = std::move(cb)](Args answer) {
    cb.apply(answer);
    commit_before_role("mivo_ticket_detail_end", ann_type, server, answer);
  };
  ticket(
      ann_type, tags, server,
      [this, ann_type, report](Args answer) {
        if (!answer[0].truthy()) return report.apply(answer), void();
        const Value hash = answer[1];
        const Value cached = get_ticket_cache(ann_type, hash);
        if (!cached.is_nil()) return report(true, cached["body"], cached["ticket"], hash), void();
        detail(hash, [this, ann_type, hash, report](Args detail_answer) {
          if (!detail_answer[0].truthy()) return report.apply(detail_answer), void();
          write_ticket_cache(ann_type, hash, detail_answer[2], detail_answer[1]);
          report(true, detail_answer[1], detail_answer[2], hash);
        });
      },
      ext);
}

void Launcher::tickets_details(const Value& ann_types, const Value& tags, const Value& server, Callback cb,
                               const Value& ext) {
  const Callback report = [this, ann_types, server, cb = std::move(cb)](Args answer) {
    cb.apply(answer);
    commit_before_role("mivo_tickets_details_end", sort_types(ann_types), server, answer);
  };
  tickets(
      ann_types, tags, server,
      [this, report](Args answer) {
        if (!answer[0].truthy()) return report.apply(answer), void();
        const Value entries = answer[1];
        const Value result = list();
        const size_t count = entries.size();
        if (count == 0) return report(true, result), void();
        for (const Value& entry : entries.items()) {
          const Value item =
              map({{"ann_type", entry["type"]}, {"time", entry["time"]}, {"hash", entry["hash"]}});
          if (hash_of(entry).is_nil()) {
            item.set("code", QUARVEL_ERROR_CODE::QUARVEL_TICKET_HASH_INVALID);
            item.set("msg", kHashInvalid);
            result.push(item);
            continue;
          }
          const Value cached = get_ticket_cache(entry["type"], entry["hash"]);
          if (!cached.is_nil()) {
            item.set("detail", cached["body"]);
            item.set("code", 200);
            result.push(item);
            continue;
          }
          detail(entry["hash"], [this, item, entry, result, count, report](Args detail_answer) {
            if (detail_answer[0].truthy()) {
              write_ticket_cache(entry["type"], entry["hash"], detail_answer[2], detail_answer[1]);
              item.set("detail", detail_answer[1]);
              item.set("code", 200);
            } else {
              item.set("code", detail_answer[1]);
              item.set("msg", kDetailFailed);
            }
            result.push(item);
            if (result.size() == count) report(true, result);
          });
        }
        if (result.size() == count) report(true, result);
      },
      ext);
}

// The detail with each announcement's `has_read` from the badge tree, and `force_popup` when an unread one
// asks for it. A detail that is not a JSON object goes on as it came.
Value Launcher::with_read_marks(const Value& detail_text, const Value& tree) {
  const Value document = json::decode(detail_text.text());
  if (!document.is_map()) return detail_text;
  std::map<std::string, bool> lit;
  for (const Value& child : tree["tree_info"]["children"].items()) {
    if (const std::optional<std::string> id = read_key(child["node_id"]))
      lit[*id] = child["is_activated"].is_true();
  }
  bool force_popup = false;
  for (const Value& announcement : document["anns"].items()) {
    if (!announcement.is_table()) continue;
    const std::optional<std::string> id = read_key(announcement["_uuid"]);
    const auto mark = id ? lit.find(*id) : lit.end();
    const bool has_read = mark != lit.end() && !mark->second;
    announcement.set("has_read", has_read);
    force_popup = force_popup || (!has_read && announcement["_badge_config"]["is_force_popup"].is_true());
  }
  document.set("force_popup", force_popup);
  return json::encode(document).value_or(detail_text.text());
}

void Launcher::ticket_detail_with_badge(const Value& ann_type, const Value& tags, const Value& server,
                                        Callback cb, const Value& ext) {
  constexpr std::string_view kAction = "mivo_ticket_detail_badge_end";
  // The badge part asks its own ticket by address, also when this one goes in a body: a server that no
  // address can carry is refused now, not while the reply is handled.
  url::urlencode(map({{"server", server}}));
  ticket_detail(
      ann_type, tags, server,
      [=, this](Args answer) {
        if (!answer[0].truthy()) {
          cb(false, answer[1], answer[2]);
          commit_before_role(kAction, ann_type, server, answer);
          return;
        }
        const Values found(answer);
        BadgeAnns& announcements = use<BadgeAnns>();
        announcements.init();
        announcements.get_notice_badge_tree_imm(ann_type, tags, server, [=, this](const Value& tree) {
          cb(true, with_read_marks(found[1], tree), found[2], found[3]);
          commit_before_role(kAction, ann_type, server, {true});
        });
      },
      ext);
}

std::string Launcher::page_base() {
  const Value configured = use<CdnConfig>().get_current_cdn_config()["render_center"]["game_notice"];
  if (configured.has_text()) return configured.text();
  return use<ConfigCenter>().get_env() == "release" ? settings().announcement_render_url
                                                    : settings().announcement_render_dev_url;
}

void Launcher::show_ticket_detail(const Value& ann_type, const Value& tags, const Value& server, Callback cb,
                                  const Value& ext) {
  // The page's address carries the server and the type, also when the ticket goes in a body: what no address
  // can carry is refused now, not while the reply is handled.
  url::urlencode2(map({{"server", server}, {"type", ann_type}}));
  ticket_detail(
      ann_type, tags, server, [=, this](Args answer) { show_page(ann_type, tags, server, answer, cb); }, ext);
}

void Launcher::show_page(const Value& ann_type, const Value& tags, const Value& server, Args answer,
                         Callback cb) {
  constexpr std::string_view kAction = "mivo_ticket_detail_show_end";
  const auto fail = [&](int code, std::string_view message) {
    cb(false, code, message);
    commit_before_role(kAction, ann_type, server, {false, code, message});
  };
  if (!answer[0].truthy()) return fail(SHOW_TICKET_DETAIL_CODE::ERR_GET_DETAIL, "获取公告失败");
  const Value detail_text = answer[1], ticket = answer[2], hash = answer[3];
  const Value first = json::decode(detail_text.text())["anns"].at(0);
  if (first.is_nil()) return fail(SHOW_TICKET_DETAIL_CODE::ERR_EMPTY_LIST, "公告列表为空");
  if (first["_render_type"] != 1 || !first["_ann_param"].has_text()) {
    return fail(SHOW_TICKET_DETAIL_CODE::ERR_NOT_RENDER_WITH_H5, "公告非H5渲染");
  }

  std::string address = page_base();
  if (!address.ends_with('/')) address += '/';
  Config& config = use<Config>();
  const Value query = map({{"zone", config.get_config("zone").or_if_nil("CN")},
                           {"lang", config.get_config(config_key::LANG)},
                           {"product_code", config.get_config(config_key::PRODUCT)},
                           {"tags", tags_text(tags)},
                           {"server", server},
                           {"channel", get_full_channel()},
                           {"type", ann_type},
                           {"hash", hash}});
  address = concat(address, first["_ann_param"].text(), "?", url::urlencode2(query));
  const Value injection = map();
  injection.set(url::parse(address).host.value_or(""), map({{"startupData", map()}, {"transparent", true}}));
  const Value options =
      map({{"compactMode", true}, {"use_fragment", true}, {"hide_close_btn", true}, {"use_cutout", true}});
  const Value blocking_type = first["_ann_type"];
  const Callback on_closed = [cb, detail_text, ticket, blocking_type] {
    cb(true, detail_text, ticket, blocking_type);
  };
  const auto open = page_waiters_.find(address);
  if (open != page_waiters_.end() && use<WebQueue>().ignores(address)) {
    open->second->push_back(on_closed);
  } else {
    const auto waiters = std::make_shared<std::vector<Callback>>(1, on_closed);
    page_waiters_[address] = waiters;
    use<WebView>().open(address, injection, options, {}, [this, address, waiters] {
      const auto own = page_waiters_.find(address);
      if (own != page_waiters_.end() && own->second == waiters) page_waiters_.erase(own);
      for (const Callback& waiter : std::vector(*waiters)) waiter();
    });
  }
  commit_before_role(kAction, ann_type, server, {true});
}

}  // namespace vuvodez
