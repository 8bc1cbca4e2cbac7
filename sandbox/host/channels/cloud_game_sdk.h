// The cloud-gaming client SDK behind the channel "CLOUD_GAME". Unscripted, it initialises, starts and stops
// the stream and sends every message; a test scripts failures and injects the SDK's events. Two devices of
// one world are joined with `join`: a message that one sends arrives at the other as
// "EVT_ON_REMOTE_MSG_CALLBACK". Windows gets no asynchronous calls and no events.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class Channel;
struct ChannelCall;
class ChannelReply;

class CloudGameSdk final : public HostService {
 public:
  using HostService::HostService;
  void install() override;
  void on_restart() override;

  // The body of a successful initialisation.
  Value init_body = map({{"debuggable", "false"},
                         {"biz_params", "biz-1"},
                         {"region_name", "region-1"},
                         {"play_config_result", map({{"fps", 60}})}});
  Value safe_code = "safe-code-1";
  // The next answers of "ASYNC_GET_CGS_START_UP_PARAMS": 0 answers the safe code, any other code fails with
  // {"msg": ...}. Success once the list is empty.
  std::deque<int> start_up_params_codes;
  // The next answers of "ASYNC_INIT_CLOUD_GAME" and "ASYNC_START_CLOUD_GAME": 0 succeeds, any other code
  // fails with {"error_msg": ...}. Success once the list is empty.
  // A successful start then reports the view as visible, and "SYNC_CLOSE_CLOUD_GAME" as hidden.
  std::deque<int> init_codes;
  std::deque<int> start_codes;
  // The next failures of "ASYNC_SEND_MSG"; each answers {"error_msg", "fail_data" {"msg_id"}}.
  std::deque<int> send_failures;
  // The next failures of "ASYNC_BATCH_CHECK_FILE_VALID"; a failure answers {"error_msg"}. With
  // `file_check_garbage` a successful answer carries no readable "data".
  std::deque<int> file_check_failures;
  bool file_check_garbage = false;
  // How many batches were asked for.
  int file_checks = 0;
  // Holds the answers of "ASYNC_START_CLOUD_GAME" until `answer_start`.
  bool hold_starts = false;
  void answer_start(int code = 0);

  // The streaming view's tip: one on screen, answered once when it leaves. A repeated "ASYNC_SHOW_TIPS"
  // replaces the text in place and the earlier call gets no answer; "CAST_HIDE_TIPS" ends it.
  std::string tip_text;  // Empty while no tip shows.
  void press_tip(const Value& button_index);
  // The player closes the tip, or its display time ends.
  void close_tip();
  // The store page of "ASYNC_PULL_APPSTORE_DOWNLOAD_PAGE" answers when it closes.
  bool is_store_page_open() const { return store_page_ != nullptr; }
  void close_store_page();
  // The input box of "ASYNC_SHOW_INPUT_DIALOG": the text typed, or a cancel with the host's code 603.
  bool is_input_open() const { return input_ != nullptr; }
  void type_input(std::string_view text);
  void cancel_input();

  // Relays this device's messages to the other one, and back.
  void join(CloudGameSdk& peer);
  // An event of the SDK, such as "EVT_ON_CGError" {event}.
  void inject(std::string_view event, const Value& body) const;
  // The texts that were sent, in order, while the host records its calls.
  std::vector<std::string> sent;

 private:
  void relay(const ChannelCall& call) const;
  void end_tip(const Value& body);
  void install_view_calls(Channel& channel);

  CloudGameSdk* peer_ = nullptr;
  std::vector<std::function<void(int)>> held_;
  std::shared_ptr<ChannelReply> tip_;
  std::shared_ptr<ChannelReply> store_page_;
  std::shared_ptr<ChannelReply> input_;
};

}  // namespace vuvodez::sandbox
