#include "sandbox/backend/forum_service.h"

#include "sandbox/backend/accounts.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kLoggedIn = 0, kWaiting = 1;
constexpr int kUnknownCode = 1001, kNotLoggedIn = 1002;

Response forum_reply(int code, std::string_view message, const Value& data = map()) {
  return Response::json(map({{"code", code}, {"message", message}, {"data", data}}));
}

bool lists(const Value& texts, const Value& text) {
  for (const Value& item : texts.items()) {
    if (item == text) return true;
  }
  return false;
}

}  // namespace

void ForumService::install() {
  backend_.route("/api/passport/qrcode/acquire", [this](const Request& request) {
    const std::string uuid = "bbs-" + std::to_string(codes_.size() + 1);
    codes_.set(uuid, kWaiting);
    return forum_reply(0, "ok",
                       map({{"surl", "https://" + request.host + "/bbs/" + product + "?u=" + uuid}}));
  });
  backend_.route("/api/passport/qrcode/query_status",
                 [this](const Request& request) { return query_status(request.json()); });
  backend_.route("/api/passport/qrcode/login", [this](const Request& request) { return log_in(request); });
  backend_.route("/api/outer_director/get_director_by_scene",
                 [this](const Request& request) { return directors_where(request.json()["scene_ids"], {}); });
  backend_.route("/api/outer_director/get_director_by_key", [this](const Request& request) {
    return directors_where(list({request.json()["scene_id"]}), request.json()["keys"]);
  });
}

Response ForumService::query_status(const Value& request) const {
  const Value status = codes_[request["u"].text()];
  if (status.is_nil()) return forum_reply(kUnknownCode, "qrcode not found");
  return forum_reply(0, "ok", map({{"status", status}}));
}

Response ForumService::log_in(const Request& request) {
  const std::string uuid = request.json()["u"].text();
  if (!codes_.has(uuid)) return forum_reply(kUnknownCode, "qrcode not found");
  if (!backend_.service<Accounts>().sender_of(request)) return forum_reply(kNotLoggedIn, "not logged in");
  codes_.set(uuid, kLoggedIn);
  return forum_reply(0, "ok");
}

Response ForumService::directors_where(const Value& scene_ids, const Value& keys) const {
  const Value found = list();
  for (const Value& entry : directors.items()) {
    if (lists(scene_ids, entry["scene_id"]) && (keys.is_nil() || lists(keys, entry["key"])))
      found.push(entry);
  }
  return forum_reply(0, "ok", map({{"directors", found}}));
}

}  // namespace vuvodez::sandbox
