#include "sandbox/host/channels/cloud_game_sdk.h"

#include "sandbox/host/channel_service.h"
#include "sandbox/host/disk.h"
#include "sandbox/host/json_field.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr std::string_view kChannel = "CLOUD_GAME";

int next_code(std::deque<int>& codes) {
  if (codes.empty()) return 0;
  const int code = codes.front();
  codes.pop_front();
  return code;
}

}  // namespace

void CloudGameSdk::install() {
  Channel& channel = host_.service<ChannelService>().channel(kChannel);
  channel.on_async("ASYNC_INIT_CLOUD_GAME", [this](const ChannelCall&, ChannelReply reply) {
    const int code = next_code(init_codes);
    if (code == 0) {
      reply(0, init_body);
    } else {
      reply(code, map({{"msg", "init failed"}}));
    }
  });
  channel.on_async("ASYNC_GET_CGS_START_UP_PARAMS", [this](const ChannelCall&, ChannelReply reply) {
    const int code = next_code(start_up_params_codes);
    if (code == 0) {
      reply(0, map({{"SAFE_CODE", safe_code}}));
    } else {
      reply(code, map({{"msg", "start up params failed"}}));
    }
  });
  channel.on_async("ASYNC_START_CLOUD_GAME", [this](const ChannelCall&, ChannelReply reply) {
    auto answer = [this, reply](int code) {
      if (code == 0) {
        reply(0, map());
        inject("EVT_CLOUD_GAME_VISIBILITY_CHANGE", map({{"visible", true}}));  // The stream's view shows.
      } else {
        reply(code, map({{"error_msg", "start failed"}}));
      }
    };
    if (hold_starts) {
      held_.push_back(answer);
      return;
    }
    answer(next_code(start_codes));
  });
  channel.on_async("ASYNC_BATCH_CHECK_FILE_VALID", [this](const ChannelCall& call, ChannelReply reply) {
    file_checks += 1;
    if (const int code = next_code(file_check_failures); code != 0) {
      return reply(code, map({{"error_msg", "check failed"}}));
    }
    if (file_check_garbage) return reply(0, map({{"data", "not json"}}));
    const Value batch = call.params["data"].is_text() ? json::decode(call.params["data"].text()) : Value();
    const Value results = map();
    for (const Value::Entry& entry : batch.entries()) {
      const auto size = disk::size(host_.device().local(entry.value["path"].text()));
      const bool complete =
          size && entry.value["size"].is_number() && *size == entry.value["size"].integer_or(-1);
      results.put(entry.key, map({{"result", complete}}));
    }
    reply(0, map({{"data", json::encode(results).value_or("{}")}}));
  });
  channel.on("SYNC_CLOSE_CLOUD_GAME", [this](const ChannelCall&) {
    inject("EVT_CLOUD_GAME_VISIBILITY_CHANGE", map({{"visible", false}}));
    return Value();
  });
  channel.on_async("ASYNC_STOP_CLOUD_GAME", [](const ChannelCall&, ChannelReply reply) { reply(0, map()); });
  channel.on_async("ASYNC_SEND_MSG", [this](const ChannelCall& call, ChannelReply reply) {
    const int code = next_code(send_failures);
    if (code != 0) {
      reply(code,
            map({{"error_msg", "send failed"}, {"fail_data", map({{"msg_id", call.params["msg_id"]}})}}));
      return;
    }
    if (host_.options().record_calls) sent.push_back(call.params["msg"].text());
    if (peer_) relay(call);
    reply(0, map());
  });
  install_view_calls(channel);
}

void CloudGameSdk::install_view_calls(Channel& channel) {
  channel.on_async("ASYNC_SHOW_TIPS", [this](const ChannelCall& call, ChannelReply reply) {
    tip_text = call.params["tips_content"].text();
    tip_ = std::make_shared<ChannelReply>(std::move(reply));
  });
  channel.on("CAST_HIDE_TIPS", [this](const ChannelCall&) {
    end_tip(map({{"tips_cb_event", "onHide"}}));
    return Value();
  });
  channel.on_async("ASYNC_PULL_APPSTORE_DOWNLOAD_PAGE", [this](const ChannelCall&, ChannelReply reply) {
    store_page_ = std::make_shared<ChannelReply>(std::move(reply));
  });
  channel.on_async("ASYNC_SHOW_INPUT_DIALOG", [this](const ChannelCall&, ChannelReply reply) {
    input_ = std::make_shared<ChannelReply>(std::move(reply));
  });
}

// A new process finds no tip, store page or input box of the old one.
void CloudGameSdk::on_restart() {
  tip_text.clear();
  tip_ = nullptr;
  store_page_ = nullptr;
  input_ = nullptr;
}

void CloudGameSdk::end_tip(const Value& body) {
  tip_text.clear();
  if (const std::shared_ptr<ChannelReply> reply = std::exchange(tip_, nullptr)) (*reply)(0, body);
}

void CloudGameSdk::press_tip(const Value& button_index) {
  if (!tip_) return host_.complain("no tip shows");
  end_tip(map({{"tips_cb_event", "onBtnClick"}, {"tips_btn_click_params", button_index}}));
}

void CloudGameSdk::close_tip() { end_tip(map({{"tips_cb_event", "onClose"}})); }

void CloudGameSdk::close_store_page() {
  if (const std::shared_ptr<ChannelReply> reply = std::exchange(store_page_, nullptr)) (*reply)(0, map());
}

void CloudGameSdk::type_input(std::string_view text) {
  if (const std::shared_ptr<ChannelReply> reply = std::exchange(input_, nullptr)) {
    (*reply)(0, map({{"input_content", text}}));
  }
}

void CloudGameSdk::cancel_input() {
  constexpr int kCancelled = 603;
  if (const std::shared_ptr<ChannelReply> reply = std::exchange(input_, nullptr)) {
    (*reply)(kCancelled, map({{"error_msg", "input cancelled"}}));
  }
}

void CloudGameSdk::answer_start(int code) {
  if (held_.empty()) return;
  auto answer = held_.front();
  held_.erase(held_.begin());
  answer(code);
}

void CloudGameSdk::join(CloudGameSdk& peer) {
  peer_ = &peer;
  peer.peer_ = this;
}

void CloudGameSdk::inject(std::string_view event, const Value& body) const {
  host_.service<ChannelService>().channel(kChannel).report_event(event, body);
}

// A message text reaches the peer as this end's JSON wrote it, without being decoded and encoded again.
void CloudGameSdk::relay(const ChannelCall& call) const {
  constexpr std::string_view kArrived = "EVT_ON_REMOTE_MSG_CALLBACK";
  const Value msg = call.params["msg"];
  const std::optional<std::string_view> written = json_field(call.params_text, "msg");
  if (msg.is_text() && written && written->starts_with('"')) {
    const std::string body = concat("{\"data\":", *written, "}");
    return peer_->host_.service<ChannelService>().channel(kChannel).report_event_text(kArrived, body);
  }
  peer_->inject(kArrived, map({{"data", msg}}));
}

}  // namespace vuvodez::sandbox
