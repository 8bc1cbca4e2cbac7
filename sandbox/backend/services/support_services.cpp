#include "sandbox/backend/services/support_services.h"

#include <utility>

#include "sandbox/backend/services/service_reply.h"
#include "sandbox/backend/user_info_service.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {

void SupportServices::install() {
  route_for_players("/chat", [this](const Request& request) { return answer_question(request); });
  route_for_players("/chat/popular", [](const Request& request) {
    return service_success(map({{"group", request.json()["group"]}, {"questions", list({"How to pay?"})}}));
  });
  // The robot's rating answers plain text.
  route_for_players("/chat/comment", [](const Request& request) {
    return request.json()["msg_id"].truthy() ? Response::text("success") : Response::text("msg_id missing");
  });

  route_for_players("/get_report_types", [](const Request&) {
    return service_success(list({map({{"id", "cheat"}, {"name", "Cheating"}, {"priority", 1}})}));
  });
  route_for_players("/report", [this](const Request& request) {
    reports.push_back(request.json());
    return service_success();
  });

  for (const char* path : {"/register/stake_info", "/draw/player_profile", "/draw/get_result",
                           "/register/get_batch_list", "/client_api/get_rt_counter"}) {
    route_for_players(path, [](const Request& request) {
      const Value asked = request.method == "GET" ? request.query() : request.json();
      return service_success(map({{"asked", asked}}));
    });
  }
  route_for_players("/client_api/campaign_center/center/list", [](const Request& request) {
    return service_success(map({{"list", list({map({{"center_ids", request.json()["center_ids"]}})})}}));
  });
  route_for_players("/client_api/campaign_center/page/list", [](const Request& request) {
    return service_success(map({{"list", list({map({{"center_id", request.json()["center_id"]}})})}}));
  });
}

void SupportServices::route_for_players(std::string_view path,
                                        std::function<Response(const Request&)> handler) {
  backend_.route(path, [this, handler = std::move(handler)](const Request& request) {
    return backend_.service<UserInfoService>().sender_of(request) ? handler(request) : token_missing();
  });
}

// Every question opens or continues a conversation; "fail" makes the engine behind the robot fail.
Response SupportServices::answer_question(const Request& request) {
  const Value query = request.query();
  if (query["content"] == "fail") {
    return Response::json(map({{"code", 0}, {"response", map({{"state", "fail"}})}}));
  }
  const Value session_id = query["session_id"].or_else(concat("conversation-", ++conversations_));
  return Response::json(
      map({{"code", 0},
           {"response", map({{"state", "ok"}, {"session_id", session_id}})},
           {"answer", concat("about ", query["content"].or_else(query["hyper_link_id"]))}}));
}

}  // namespace vuvodez::sandbox
