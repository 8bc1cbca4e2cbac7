#include "sandbox/host/channels/push_sdks.h"

#include <algorithm>
#include <utility>

#include "sandbox/host/channel_service.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kRefused = 1;

std::set<std::string> texts_of(const Value& list) {
  std::set<std::string> texts;
  for (const Value& item : list.items()) texts.insert(item.text());
  return texts;
}

}  // namespace

void PushSdks::install() {
  install_push();
  install_messaging("FIREBASE");
  install_messaging("VUV");
  host_.service<ChannelService>().channel("FIREBASE").on("SYNC_GET_SENDER_ID", [this](const ChannelCall&) {
    return map({{"sender_id", sender_id}});
  });
}

void PushSdks::answer(const ChannelCall& call, const ChannelReply& reply, std::function<Value()> change) {
  const auto respond = [this, code = call.code, reply, change] {
    if (auto failure = failures_.find(code); failure != failures_.end() && failure->second > 0) {
      --failure->second;
      return reply(kRefused, map({{"msg", "refused"}}));
    }
    reply(0, change());
  };
  if (!holding_.contains(call.code)) return respond();
  held_.emplace_back(call.code, respond);
}

void PushSdks::release(std::string_view code, bool last_first) {
  std::vector<std::function<void()>> answers;
  for (auto it = held_.begin(); it != held_.end();) {
    if (it->first != code) {
      ++it;
      continue;
    }
    answers.push_back(std::move(it->second));
    it = held_.erase(it);
  }
  holding_.erase(holding_.find(code));
  if (last_first) std::reverse(answers.begin(), answers.end());
  for (const auto& respond : answers) respond();
}

void PushSdks::install_push() {
  Channel& push = host_.service<ChannelService>().channel("PUSH");
  const auto define = [this, &push](std::string_view code, std::function<void(const Value&)> change) {
    push.on_async(code, [this, change](const ChannelCall& call, const ChannelReply& reply) {
      answer(call, reply, [change, params = call.params] {
        change(params);
        return map();
      });
    });
  };
  define("ASYNC_BIND_ACCOUNT", [this](const Value& params) { account = params["account"].text(); });
  define("ASYNC_UNBIND_ACCOUNT", [this](const Value& params) {
    if (account == params["account"].text()) account.clear();
  });
  define("ASYNC_ADD_ALIAS", [this](const Value& params) { aliases.insert(params["alias"].text()); });
  define("ASYNC_REMOVE_ALIAS", [this](const Value& params) {
    if (!params["alias"].has_text()) return aliases.clear();
    aliases.erase(params["alias"].text());
  });
  define("ASYNC_BIND_TAG", [this](const Value& params) {
    tags[static_cast<int>(params["target"].number_or(0))].merge(texts_of(params["tags"]));
  });
  define("ASYNC_UNBIND_TAG", [this](const Value& params) {
    std::set<std::string>& bound = tags[static_cast<int>(params["target"].number_or(0))];
    for (const std::string& tag : texts_of(params["tags"])) bound.erase(tag);
  });
  push.on("ASYNC_PUSH_GET_APPKEY", [this](const ChannelCall&) { return map({{"value", app_key}}); });
}

void PushSdks::install_messaging(std::string_view name) {
  Channel& channel = host_.service<ChannelService>().channel(name);
  const auto define = [this, &channel](std::string_view code, std::function<Value(const Value&)> change) {
    channel.on_async(code, [this, change](const ChannelCall& call, const ChannelReply& reply) {
      answer(call, reply, [change, params = call.params] { return change(params); });
    });
  };
  define("ASYNC_GET_TOKEN", [this](const Value&) { return map({{"token", token}}); });
  define("ASYNC_GET_INSTANCE_ID", [this](const Value&) { return map({{"app_instance_id", instance_id}}); });
  define("ASYNC_SUBSCRIBE_TOPIC", [this](const Value& params) {
    topics.insert(params["topic"].text());
    return map();
  });
  define("ASYNC_UNSUBSCRIBE_TOPIC", [this](const Value& params) {
    topics.erase(params["topic"].text());
    return map();
  });
}

}  // namespace vuvodez::sandbox
