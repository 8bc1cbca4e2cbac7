#include "sandbox/backend/profile_service.h"

#include <utility>

#include "sandbox/backend/accounts.h"
#include "sandbox/backend/multipart.h"
#include "sandbox/backend/user_info_service.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kUnauthorised = 401;

Response success(const Value& fields) {
  const Value body = map({{"code", 0}, {"message", "ok"}});
  body.update(fields);
  return Response::json(body);
}

// A route that files the request's body under a field of the profile.
auto storing(std::string_view field) {
  return [field](const Value& profile, const Request& request) {
    profile.set(field, request.json());
    return profile;
  };
}

}  // namespace

void ProfileService::install() {
  device_score = map({{"cpu", 80}, {"gpu", 70}});

  route("user/info", [](const Value& profile, const Request& request) {
    profile.update(request.json());
    return profile;
  });
  route("user/info/location", storing("location"));
  route("user/info/photo/show/avatar", storing("avatar"));
  route("user/user_infos", [this](const Value&, const Request& request) {
    return map({{"infos", list_profiles(request.json()["ids"])}});
  });
  route("user/login_token", [this](const Value&, const Request&) {
    return map({{"login_token", concat("page-login-", ++issued_)}});
  });
  route("sensitive_words/get_s_word_list_id", [this](const Value&, const Request&) {
    return map({{"s_words_lists_id", word_list_id}});
  });
  backend_.route("/api/1/sensitive_words/get_s_word_list", [this](const Request& request) {
    const Value words = word_lists[request.query()["list_id"].text_or("")];
    return words.is_text() ? Response::text(words.text()) : Response::failure(404);
  });
  backend_.route("/api/1/api/translate", [this](const Request& request) {
    if (!backend_.service<UserInfoService>().sender_of(request)) return Response::failure(kUnauthorised);
    const Value body = request.json();
    return success(map({{"data", map({{"text", concat("[", body["to_lan"], "] ", body["content"])}})}}));
  });
  backend_.route("/api/1/audio/client/v2/transform",
                 [this](const Request& request) { return recognise(request); });
  backend_.route("/api/1/device_score/evaluate", [this](const Request&) {
    return success(map({{"data", map({{"result", device_score}})}}));
  });
}

void ProfileService::route(std::string_view path, ProfileRoute reply) {
  backend_.route(concat("/api/1/", path), [this, reply = std::move(reply)](const Request& request) {
    const Account* account = backend_.service<Accounts>().sender_of(request);
    return account ? success(reply(profile(account->uid), request)) : Response::failure(kUnauthorised);
  });
}

Value ProfileService::profile(std::string_view uid) {
  if (!profiles_.has(uid)) profiles_.set(uid, map({{"user_id", uid}, {"gender", 0}}));
  return profiles_[uid];
}

Value ProfileService::list_profiles(const Value& ids) const {
  Value infos = list();
  for (const Value& id : ids.items()) {
    if (profiles_.has(id.text())) infos.push(profiles_[id.text()]);
  }
  return infos;
}

Response ProfileService::recognise(const Request& request) {
  if (!backend_.service<Accounts>().sender_of(request) &&
      !backend_.service<UserInfoService>().sender_of(request)) {
    return Response::failure(kUnauthorised);
  }
  const MultipartForm form(request);
  if (form.data("audio").empty()) return Response::json(map({{"code", 1}, {"err_msg", "no audio"}}));
  const bool transform = json::decode(form.data("_json"))["transform"] == 1;
  const std::string id = concat("clip", ++issued_);
  return success(map({{"text", transform ? form.data("audio") : ""},
                      {"id", id},
                      {"sign", "signed-" + id},
                      {"type", form.data("type")},
                      {"duration", 1}}));
}

}  // namespace vuvodez::sandbox
