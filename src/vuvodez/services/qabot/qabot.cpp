#include "vuvodez/services/qabot/qabot.h"

#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "VUVODEZ_QABOT";
constexpr std::string_view kService = "qabot";
constexpr ServerApiOptions kAsPlayer{.use_tiklo_token = true};

Value json_headers() { return map({{"acceptable", CT_JSON}}); }

}  // namespace

void QaBot::load() { api_.emplace(sdk(), std::string(kService)); }

std::string QaBot::language() { return use<Config>().get_config(config_key::LANG).text_or("zh-hans"); }

void QaBot::ask_question(const Value& params, Callback cb) {
  const Value query = map({{"content", params["content"]},
                           {"session_id", session_id_},
                           {"input_type", params["input_type"].or_if_nil("text")},
                           {"language", language()}});
  chat(query, Conversation::kFollow, std::move(cb));
}

void QaBot::ask_recommend_question(const Value& params, Callback cb) {
  const Value query = map({{"content", params["content"]},
                           {"session_id", session_id_},
                           {"knowledge_id", params["knowledge_id"]},
                           {"language", language()}});
  chat(query, Conversation::kKeep, std::move(cb));
}

void QaBot::hyper_link(const Value& params, Callback cb) {
  const Value query = map({{"hyper_link_id", params["hyper_link_id"]},
                           {"from_page", params["from_page"]},
                           {"from_id", params["from_id"]},
                           {"language", language()}});
  chat(query, Conversation::kKeep, std::move(cb));
}

void QaBot::chat(const Value& query, Conversation conversation, Callback cb) {
  api_->get("/chat", json_headers(), query, kAsPlayer, [this, conversation, cb = std::move(cb)](Args answer) {
    if (!answer[0].truthy()) {
      cb.apply(answer);
      return;
    }
    const Value response = answer[1]["response"];
    if (response["state"] == "fail") {
      use<Log>().warn(kTag, "robot failed: ", answer[1]);
      cb(false, kRobotErrorCode, "Nuvesk错误");
      return;
    }
    if (conversation == Conversation::kFollow && !response["session_id"].is_nil()) {
      session_id_ = response["session_id"];
    }
    cb(true, answer[1]);
  });
}

void QaBot::comment(const Value& params, Callback cb) {
  const Value base = use<Config>().get_config(kService);
  const Value http_params =
      map({{"headers", map({{"tiklo-Token", use<Profile>().get_player_token()}})}, {"raw_body", true}});
  const Value body =
      map({{"msg_id", params["msg_id"]}, {"satisfy", params["satisfy"]}, {"chat_uid", params["chat_uid"]}});
  use<HttpClient>().post(base.text() + "/chat/comment", http_params, CT_JSON, body,
                         [cb = std::move(cb)](const Value& response) {
                           if (response["status"] != 200) {
                             cb(false, response["status"], "http error");
                           } else if (response["body"] == "success") {
                             cb(true, "success");
                           } else {
                             cb(false, response["body"]);
                           }
                         });
}

void QaBot::popular(const Value& params, Callback cb) {
  api_->post("/chat/popular", json_headers(), map({{"group", params["group"]}}), kAsPlayer, cb);
}

void QaBot::describe(Exports& exports) {
  exports.function("init", &QaBot::init);
  exports.function("ask_question", &QaBot::ask_question);
  exports.function("ask_recommend_question", &QaBot::ask_recommend_question);
  exports.function("hyper_link", &QaBot::hyper_link);
  exports.function("comment", &QaBot::comment);
  exports.function("popular", &QaBot::popular);
}

}  // namespace vuvodez
