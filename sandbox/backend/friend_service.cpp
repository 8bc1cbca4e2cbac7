#include "sandbox/backend/friend_service.h"

#include "sandbox/backend/chat_server.h"
#include "sandbox/backend/player_directory_service.h"
#include "sandbox/backend/user_info_service.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kUnauthorised = 401;
constexpr int kBadParameters = 10001;
constexpr int kWaiting = 0, kAccepted = 1, kRefused = 2;
constexpr int64_t kRegionCount = 2;

Response success(const Value& fields = map()) {
  fields.set("code", 0);
  fields.set("message", "ok");
  return Response::json(fields);
}

Response refusal(int code, std::string_view message) {
  return Response::json(map({{"code", code}, {"message", message}}));
}

std::string relation(const Value& body) { return body["rtype"].has_text() ? body["rtype"].text() : "friend"; }

bool in_states(const Value& states, const Value& state) { return states.is_nil() || contains(states, state); }

void remove_text(const Value& ids, std::string_view id) {
  Value kept = list();
  for (const Value& item : ids.items()) {
    if (item != id) kept.push(item);
  }
  ids.clear();
  for (const Value& item : kept.items()) ids.push(item);
}

}  // namespace

void FriendService::install() {
  route("/friend/v2.0/add_friend_apply", &FriendService::add_apply);
  route("/friend/accept_friend_apply", &FriendService::accept_apply);
  route("/friend/accept_friend_apply_batch", &FriendService::accept_batch);
  route("/friend/refuse_friend_apply", &FriendService::refuse_apply);
  route("/friend/refuse_friend_apply_batch", &FriendService::refuse_apply);
  route("/friend/del_friend_apply", &FriendService::refuse_apply);
  route("/friend/v2.0/get_friend_apply_list", &FriendService::apply_list);
  route("/friend/v2.0/get_friend_to_apply_list", &FriendService::to_apply_list);
  route("/friend/v2.0/get_new_friend_apply_list", &FriendService::new_apply_list);
  route("/friend/del_friend", &FriendService::del_friend);
  route("/friend/get_friend_id_list", &FriendService::friend_ids);
  route("/friend/v2.0/get_friend_list", &FriendService::friend_list);
  route("/friend/v2.0/get_new_friend_list", &FriendService::friend_list);
  route("/friend/v2.0/get_friend_info_list", [this](Role& role, const std::string&, const Value& body) {
    Value infos = list();
    for (const Value& id : role.friends[relation(body)].items()) {
      // What the player directory tells of a friend, else the id as the name.
      const Value known = backend_.service<PlayerDirectoryService>().profile_of(to_text(id))["player_info"];
      const Value player_info = known.is_map() ? deep_copy(known) : map({{"name", id}});
      infos.push(map({{"player_id", id}, {"account", concat("acc-", id)}, {"player_info", player_info}}));
    }
    return success(map({{"friend_info_list", infos}}));
  });
  route("/friend/add_friend_black", [](Role& role, const std::string&, const Value& body) {
    if (!contains(role.black, body["player_id"])) role.black.push(map({{"user_id", body["player_id"]}}));
    return success();
  });
  route("/friend/del_friend_black", [](Role& role, const std::string&, const Value& body) {
    Value kept = list();
    for (const Value& item : role.black.items()) {
      if (item["user_id"] != body["player_id"]) kept.push(item);
    }
    role.black = kept;
    return success();
  });
  route("/friend/v2.0/get_friend_black_list", &FriendService::black_list);
  route("/follow/add_follow", [](Role& role, const std::string&, const Value& body) {
    const Value follow =
        map({{"follow_user_id", body["follow_user_id"]}, {"follow_type", body["follow_type"]}});
    role.follows.push(follow);
    return success(map({{"follow_info", follow}}));
  });
  route("/follow/del_follow", [](Role& role, const std::string&, const Value&) { return success(); });
  route("/follow/get_follow_ext", [](Role&, const std::string&, const Value&) {
    return success(map({{"follow_ext", map({{"follow_count", 0}})}}));
  });
  route("/follow/get_follow_id_list", [this](Role&, const std::string&, const Value& body) {
    Value ids = list();
    for (const Value& follow : role(body["user_id"].text_or("")).follows.items())
      ids.push(follow["follow_user_id"]);
    return success(map({{"user_id_list", ids}}));
  });
  route("/follow/get_follow_list", [this](Role&, const std::string&, const Value& body) {
    return success(map({{"follow_list", deep_copy(role(body["user_id"].text_or("")).follows)}}));
  });
  route("/follow/get_followed_list", [this](Role&, const std::string& player_id, const Value&) {
    Value followers = list();
    for (const auto& [id, other] : roles_) {
      for (const Value& follow : other.follows.items()) {
        if (follow["follow_user_id"] == player_id) followers.push(map({{"follow_user_id", id}}));
      }
    }
    return success(map({{"follow_list", followers}}));
  });
  route("/follow/get_new_followed_list", [](Role&, const std::string&, const Value&) {
    return success(map({{"follow_list", list()}}));
  });
  route("/friend/add_friend_group", &FriendService::add_group);
  route("/friend/del_friend_group", [](Role& role, const std::string&, const Value& body) {
    Value kept = list();
    for (const Value& group : role.groups.items()) {
      if (group["group_id"] != body["group_id"]) kept.push(group);
    }
    role.groups = kept;
    return success();
  });
  route("/friend/get_friend_group", [](Role& role, const std::string&, const Value&) {
    return success(map({{"friend_group_list", deep_copy(role.groups)}}));
  });
  route("/friend/add_friend_group_member", [](Role& role, const std::string&, const Value& body) {
    for (const Value& group : role.groups.items()) {
      if (group["group_id"] != body["group_id"]) continue;
      for (const Value& id : body["friend_player_id_list"].items()) group["members"].push(id);
      return success();
    }
    return refusal(kBadParameters, "no such group");
  });
  route("/friend/del_friend_group_member", [](Role& role, const std::string&, const Value& body) {
    for (const Value& group : role.groups.items()) {
      if (group["group_id"] == body["group_id"])
        remove_text(group["members"], body["friend_player_id"].text_or(""));
    }
    return success();
  });
  route("/friend/v2.0/get_friend_group_member", &FriendService::group_members);
  route("/friend/update_friend_group_info", &FriendService::update_groups);
  route("/friend/channel/v1.0/get_friend_list", &FriendService::channel_friends);
  route("/friend/channel/v1.0/refresh_friend_list",
        [](Role&, const std::string&, const Value&) { return success(); });

  route("/favor/get_favors_by_ids", [](Role&, const std::string&, const Value& body) {
    Value favors = list();
    for (const Value& id : body["user_ids"].items()) favors.push(map({{"user_id", id}, {"favor", 10}}));
    return success(map({{"data", map({{"list", favors}})}}));
  });
  route("/favor/get_topn_favors", [](Role& role, const std::string&, const Value& body) {
    Value favors = list();
    for (const Value& id : role.friends["friend"].items()) {
      if (static_cast<int64_t>(favors.size()) < body["topn"].integer_or(0)) {
        favors.push(map({{"user_id", id}, {"favor", 10}}));
      }
    }
    return success(map({{"data", map({{"list", favors}})}}));
  });
  route("/global_player_search", [this](Role&, const std::string&, const Value&) {
    return success(map({{"search_id", concat("search-", ++searches_)}, {"region_count", kRegionCount}}));
  });
  route("/player_search", [this](Role&, const std::string&, const Value& body) {
    Value found = list();
    if (roles_.count(body["search_data"].text_or("")) > 0)
      found.push(map({{"player_id", body["search_data"]}}));
    return success(map({{"player_info_list", found}}));
  });
}

void FriendService::route(std::string_view path, Handler handler) {
  route(path, Route([this, handler](Role& role, const std::string& player_id, const Value& body) {
          return (this->*handler)(role, player_id, body);
        }));
}

void FriendService::route(std::string_view path, Route handler) {
  backend_.route(path, [this, handler](const Request& request) {
    const sandbox::Role* sender = backend_.service<UserInfoService>().sender_of(request);
    if (!sender) return Response::failure(kUnauthorised);
    const Value body = request.json();
    if (!body.is_map()) return refusal(kBadParameters, "body is no JSON record");
    return handler(role(sender->player_id), sender->player_id, body);
  });
}

Value FriendService::friends_of(std::string_view player_id, std::string_view rtype) const {
  const auto found = roles_.find(player_id);
  return found == roles_.end() ? list() : deep_copy(found->second.friends[rtype]).or_if_nil(list());
}

void FriendService::set_channel_friends(std::string_view player_id, std::string_view channel,
                                        Value user_list) {
  role(player_id).channels.set(channel, std::move(user_list));
}

void FriendService::add_black(std::string_view player_id, std::string_view other) {
  role(player_id).black.push(map({{"user_id", other}}));
}

Response FriendService::page(const Value& items, const Value& body, std::string_view field) {
  const int64_t after = body["last_index_time"].integer_or(0);
  Value shown = list();
  Value mark;
  for (const Value& item : items.items()) {
    if (item["last_index_time"].integer_or(0) <= after || shown.size() >= page_size) continue;
    shown.push(item);
    mark = item["last_index_time"];
  }
  const Value reply = map({{field, shown}});
  if (marks == Marks::kNormal && !mark.is_nil()) reply.set("last_index_time", mark);
  if (marks == Marks::kRepeated) reply.set("last_index_time", body["last_index_time"]);
  return success(reply);
}

void FriendService::befriend(const std::string& a, const std::string& b, std::string_view rtype) {
  for (const auto& [one, other] : {std::pair(a, b), std::pair(b, a)}) {
    const Value ids = role(one).friends[rtype];
    if (!ids.is_list()) role(one).friends.set(rtype, list());
    if (!contains(role(one).friends[rtype], other)) role(one).friends[rtype].push(other);
  }
}

Response FriendService::add_apply(Role&, const std::string& player_id, const Value& body) {
  const std::string target = body["player_id"].text_or("");
  if (target.empty() || target == player_id) return refusal(kBadParameters, "bad player_id");
  const Value application = map({{"user_id", player_id},
                                 {"target_id", target},
                                 {"state", kWaiting},
                                 {"content", body["content"]},
                                 {"rtype", relation(body)},
                                 {"last_index_time", ++clock_}});
  role(target).applications.push(application);
  // The target hears of it at once when it is on chat.
  backend_.service<ChatStandIn>().push(target, "chat",
                                       map({{"friend_apply_list", list({deep_copy(application)})}}),
                                       "friend/player/v1/friend_apply");
  return success();
}

Response FriendService::accept_apply(Role& role, const std::string& player_id, const Value& body) {
  for (const Value& application : role.applications.items()) {
    if (application["user_id"] != body["player_id"] || application["state"] != kWaiting) continue;
    application.set("state", kAccepted);
    befriend(player_id, application["user_id"].text(), application["rtype"].text());
    // The applicant hears of its new friend at once when it is on chat.
    backend_.service<ChatStandIn>().push(
        application["user_id"].text(), "chat",
        map({{"user_list", list({map({{"user_id", player_id}})})}, {"rtype", application["rtype"]}}),
        "friend/player/v1/friend_add");
    return success();
  }
  return refusal(kApplyNotFound, "friend apply not found");
}

Response FriendService::accept_batch(Role& role, const std::string& player_id, const Value& body) {
  Value accepted = list();
  Value failed = list();
  for (const Value& id : body["player_ids"].items()) {
    const Response one = accept_apply(role, player_id, map({{"player_id", id}}));
    if (one.body.find("\"code\":0") != std::string::npos) {
      accepted.push(id);
    } else {
      failed.push(map({{"code", kApplyNotFound}, {"message", "friend apply not found"}, {"player_id", id}}));
    }
  }
  if (accepted.empty()) return refusal(kApplyNotFound, "friend apply not found");
  return success(map({{"apply_player_ids", accepted}, {"failed_players", failed}}));
}

Response FriendService::refuse_apply(Role& role, const std::string&, const Value& body) {
  Value ids = body["player_ids"].is_list() ? body["player_ids"] : list({body["player_id"]});
  for (const Value& application : role.applications.items()) {
    if (contains(ids, application["user_id"]) && application["state"] == kWaiting) {
      application.set("state", kRefused);
    }
  }
  return success();
}

Response FriendService::apply_list(Role& role, const std::string&, const Value& body) {
  Value items = list();
  for (const Value& application : role.applications.items()) {
    if (in_states(body["state"], application["state"])) items.push(application);
  }
  return page(items, body, "friend_apply_list");
}

Response FriendService::to_apply_list(Role&, const std::string& player_id, const Value& body) {
  Value items = list();
  for (const auto& [id, other] : roles_) {
    for (const Value& application : other.applications.items()) {
      if (application["user_id"] == player_id && in_states(body["state"], application["state"])) {
        items.push(application);
      }
    }
  }
  return page(items, body, "friend_apply_list");
}

Response FriendService::new_apply_list(Role& role, const std::string&, const Value&) {
  Value items = list();
  for (const Value& application : role.applications.items()) {
    if (application["last_index_time"].integer_or(0) > role.new_apply_mark) items.push(application);
  }
  role.new_apply_mark = clock_;
  return success(map({{"friend_apply_list", items}}));
}

Response FriendService::del_friend(Role& role, const std::string& player_id, const Value& body) {
  const std::string other = body["friend_player_id"].text_or("");
  const std::string rtype = relation(body);
  if (role.friends[rtype].is_list()) remove_text(role.friends[rtype], other);
  if (this->role(other).friends[rtype].is_list()) remove_text(this->role(other).friends[rtype], player_id);
  return success();
}

Response FriendService::friend_ids(Role& role, const std::string&, const Value& body) {
  return success(map({{"friend_id_list", deep_copy(role.friends[relation(body)]).or_if_nil(list())}}));
}

Response FriendService::friend_list(Role& role, const std::string&, const Value& body) {
  Value records = list();
  for (const Value& id : role.friends[relation(body)].items()) records.push(map({{"user_id", id}}));
  return success(map({{"friend_list", records}}));
}

Response FriendService::black_list(Role& role, const std::string&, const Value& body) {
  Value items = list();
  int64_t index = 0;
  for (const Value& item : role.black.items()) {
    items.push(map({{"user_id", item["user_id"]}, {"last_index_time", ++index}}));
  }
  return page(items, body, "friend_black_list");
}

Response FriendService::add_group(Role& role, const std::string&, const Value& body) {
  const Value group = map({{"group_id", concat("g", ++clock_)},
                           {"name", body["name"]},
                           {"ext", body["ext"]},
                           {"rtype", body["rtype"]},
                           {"members", deep_copy(body["friend_player_id_list"]).or_if_nil(list())}});
  role.groups.push(group);
  return success(map({{"friend_group", group}}));
}

Response FriendService::update_groups(Role& role, const std::string&, const Value& body) {
  Value invalid = list();
  for (const Value& change : body["update_list"].items()) {
    bool applied = false;
    for (const Value& group : role.groups.items()) {
      if (group["group_id"] != change["group_id"]) continue;
      if (change.has("name")) group.set("name", change["name"]);
      if (change.has("ext")) group.set("ext", change["ext"]);
      applied = true;
    }
    if (!applied) {
      const Value refused = deep_copy(change);
      refused.set("code", kBadParameters);
      invalid.push(refused);
    }
  }
  return success(map({{"invaild_list", invalid}}));
}

Response FriendService::group_members(Role& role, const std::string&, const Value& body) {
  Value members = list();
  for (const Value& group : role.groups.items()) {
    if (group["group_id"] != body["group_id"]) continue;
    for (const Value& id : group["members"].items()) members.push(map({{"user_id", id}}));
  }
  return success(map({{"friend_list", members}}));
}

Response FriendService::channel_friends(Role& role, const std::string&, const Value& body) {
  return success(
      map({{"user_list", deep_copy(role.channels[body["channel"].text_or("")]).or_if_nil(list())}}));
}

}  // namespace vuvodez::sandbox
