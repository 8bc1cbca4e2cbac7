#include "sandbox/backend/services/game_adapter_service.h"

#include <utility>

#include "sandbox/backend/accounts.h"
#include "sandbox/backend/services/service_reply.h"
#include "sandbox/backend/user_info_service.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kAlreadyAnswered = 409;

bool lists(const Value& ids, const Value& id) {
  for (const Value& listed : ids.items()) {
    if (listed == id) return true;
  }
  return false;
}

}  // namespace

void GameAdapterService::install() {
  route("/client_api_v2/mail/list", [this](Box& box, const Value& body) { return list_mails(box, body); });
  route("/client_api_v2/mail/read",
        [this](Box& box, const Value& body) { return change_mails(box, body, "read"); });
  route("/client_api_v2/mail/fetch_attachment",
        [this](Box& box, const Value& body) { return change_mails(box, body, "claimed"); });
  route("/client_api_v2/mail/delete",
        [this](Box& box, const Value& body) { return change_mails(box, body, "deleted"); });
  route("/client_api_v2/mail/operate_all",
        [this](Box& box, const Value& body) { return operate_all(box, body); });

  const auto for_players = [this](std::function<Response(const Role&, const Value&)> handler) {
    return [this, handler](const Request& request) {
      const Role* role = backend_.service<UserInfoService>().sender_of(request);
      return role ? handler(*role, request.json()) : token_missing();
    };
  };
  backend_.route("/survey/list", for_players([this](const Role&, const Value&) {
                   const Value found = list();
                   for (const auto& [id, survey] : surveys) found.push(map({{"resource_id", id}}));
                   return service_success(found);
                 }));
  backend_.route("/survey/detail", for_players([this](const Role& role, const Value& body) {
                   const std::string id = to_text(body["resource_id"]);
                   const auto survey = surveys.find(id);
                   if (survey == surveys.end()) return service_reply(404, "no such survey");
                   if (answered.contains(role.player_id + "/" + id))
                     return service_reply(kAlreadyAnswered, "already answered");
                   const Value reply = map({{"code", 0}, {"message", "ok"}});
                   reply.update(survey->second);
                   return Response::json(reply);
                 }));

  for (const char* path :
       {"/reserve_server/get_reserve_server_list", "/reserve_server/get_account_reserve_info",
        "/reserve_server/do_reserve_server", "/reserve_server/cancel_reserve_server"}) {
    backend_.route(path, [this](const Request& request) {
      if (!backend_.service<Accounts>().sender_of(request)) return token_missing();
      return service_success(
          map({{"reserve_server_list", list()}, {"limit", 3}, {"reserved_servers", list()}}));
    });
  }
}

void GameAdapterService::route(std::string_view path, BoxRoute handler) {
  backend_.route(path, [this, handler = std::move(handler)](const Request& request) {
    const Role* role = backend_.service<UserInfoService>().sender_of(request);
    return role ? handler(boxes_[role->player_id], request.json()) : token_missing();
  });
}

void GameAdapterService::touch(Box& box) { box.now_ms = ++clock_ms_; }

void GameAdapterService::send_mail(const std::string& player_id, const Value& mail) {
  Box& box = boxes_[player_id];
  box.mails.push(deep_copy(mail));
  touch(box);
}

Response GameAdapterService::list_mails(const Box& box, const Value& body) const {
  const int64_t limit = body["limit"].integer_or(50), page = body["page"].integer_or(1);
  const Value mails = list();
  const size_t first = limit < 0 ? 0 : static_cast<size_t>((page - 1) * limit);
  for (size_t i = first; i < box.mails.size() && (limit < 0 || i < first + static_cast<size_t>(limit)); ++i) {
    mails.push(deep_copy(box.mails.at(i)));
  }
  return Response::json(map({{"code", 0},
                             {"mails", mails},
                             {"now_ms", box.now_ms},
                             {"need_concern", !box.mails.empty()},
                             {"config", map({{"batch_size", batch_size}})}}));
}

Response GameAdapterService::change_mails(Box& box, const Value& body, std::string_view what) {
  const Value ids = body["mail_ids"];
  if (!batch_size.is_nil() && static_cast<int64_t>(ids.size()) > batch_size.integer_or(0)) {
    return service_reply(400, "too many mail ids");
  }
  const Value kept = list(), done = list();
  for (const Value& mail : box.mails.items()) {
    if (lists(ids, mail["mail_id"])) {
      done.push(mail["mail_id"]);
      if (what == "deleted" || (what == "claimed" && body["delete"].is_true())) continue;
      mail.set(what, true);
    }
    kept.push(mail);
  }
  box.mails = kept;
  touch(box);
  if (what == "claimed")
    return Response::json(map({{"code", 0}, {"succ_list", done}, {"fail_list", list()}}));
  return Response::json(map({{"code", 0}, {"succ_ids", done}}));
}

// One mail a request; `has_more` while any is left to do.
Response GameAdapterService::operate_all(Box& box, const Value& body) {
  const std::string operation = body["operation"].text();
  const std::string_view mark = operation == "read" ? "read" : "claimed";
  const Value result = map({{"count", 0}, {"ids", list()}});
  for (const Value& mail : box.mails.items()) {
    if (mail[mark].is_true()) continue;
    mail.set(mark, true);
    result.set("count", 1);
    result["ids"].push(mail["mail_id"]);
    break;
  }
  bool has_more = false;
  for (const Value& mail : box.mails.items()) has_more = has_more || !mail[mark].is_true();
  if (result["count"] == 1) touch(box);
  return Response::json(
      map({{"code", 0}, {"changed", result["count"] == 1}, {"has_more", has_more}, {"result", result}}));
}

}  // namespace vuvodez::sandbox
