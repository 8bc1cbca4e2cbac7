/*
 * Turns the parsed cloud command line into a table and answers message sends with a socket error,
 * without using the data or the id.
 */
#include "vuvodez/cloud_game/msg_channel/channel_adapter.h"

#include "vuvodez/core/exports.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {

// Defined ahead of the constructor and destructor, so the type is complete where those are
// compiled.
class MsgChannel {};

ChannelAdapter::ChannelAdapter(Sdk& sdk) : Module(sdk) {}
ChannelAdapter::~ChannelAdapter() = default;

Value CloudCommandLine::to_value(bool with_safe_code) const {
  // The port becomes text. The safe code is nil unless the caller asks for it.
  return map({{"-cgip", cgip},
              {"-cgport", std::to_string(cgport)},
              {"-w", w},
              {"-h", h},
              {"-cgpkg", cgpkg},
              {"-cg_safecode", with_safe_code ? Value(cg_safecode) : Value()},
              {"-cg_savepath", cg_savepath}});
}

// TODO(cloud_game): the UDP channel; until it stands no channel connects and every send fails.
void ChannelAdapter::create_msg_channel(std::string_view ip, int port, std::string_view pkg_name,
                                        Callback ok_cb) {}

void ChannelAdapter::send_message(const Value& data, Callback cb, const Value& id) {
  // The callback runs before send_message returns.
  cb(false, CLOUD_GAME_ERROR_CODES::SOCKET_ERROR, map({{"error_msg", "no channel"}}));
}

CloudCommandLine ChannelAdapter::parse_command_line() { return {}; }

CloudCommandLine parse_command_line_text(std::string_view text) { return {}; }

void ChannelAdapter::describe(Exports& exports) {}

}  // namespace vuvodez
