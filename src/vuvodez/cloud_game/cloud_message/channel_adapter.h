// `channel_adapter`: the outward face of the UDP message channel between a cloud PC's game and its local
// streaming process. It creates the one channel, hands incoming messages on, sends, reads the command line
// and reports channel errors.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class MsgChannel;

// The options of a cloud PC's command line. A value that the line gives is its text; one that it leaves out
// takes its default. "-cgport" counts only when it names a port from 1 to 65535.
struct CloudCommandLine {
  std::string cgip = "127.0.0.1";
  int cgport = 5189;
  bool cgport_given = false;
  Value w = 1280;
  Value h = 720;
  std::string cgpkg;
  std::string cg_safecode;
  std::string cg_savepath;

  // The port as the line gave it, or the number of the default.
  Value port_value() const;
  Value to_value(bool with_safe_code = true) const;
};

class ChannelAdapter final : public Module {
 public:
  explicit ChannelAdapter(Sdk& sdk);
  ~ChannelAdapter() override;

  // Creates the one channel; ok_cb() at its first connection. A second call changes nothing.
  void create_msg_channel(std::string_view ip, int port, std::string_view pkg_name, Callback ok_cb);
  void set_message_handle(Callback on_message) { on_message_ = std::move(on_message); }
  // cb(true) or cb(false, code, {error_msg, fail_data {msg_id}}); a fresh id when none is given.
  void send_message(const Value& data, Callback cb, const Value& id);
  CloudCommandLine parse_command_line();
  bool has_channel() const { return channel_ != nullptr; }
  // To the cloud statistics and, on Windows, as a crash report.
  void stat_channel_error(std::string_view text);

  void describe(Exports& exports) override;

 private:
  std::unique_ptr<MsgChannel> channel_;
  Callback on_message_;
};

// The options of a command line. Quoted parts are dropped, and so is everything before the first option.
CloudCommandLine parse_command_line_text(std::string_view text);

}  // namespace vuvodez
