/*
 * Puts one MsgChannel behind exported functions and reads the settings for starting it.
 * create_msg_channel has to come first, because until then send_message only answers with a
 * failure. Incoming data goes from the channel to on_message_. The result of a send goes back to
 * the caller's callback, and failures then reach stat_channel_error, as connection and socket
 * errors do. Parsing is a free function that works on plain text, so parse_command_line only
 * fetches that text and fills in a missing package name.
 */
#include "vuvodez/cloud_game/cloud_message/channel_adapter.h"

#include "vuvodez/cloud_game/cloud_message/msg_channel.h"
#include "vuvodez/cloud_game/cloud_message/pack_utils.h"
#include "vuvodez/cloud_game/cloud_stat.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/host.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/md5.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/vendors/services/crashsdk.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "cloud_game#channel_adapter";
constexpr int kDefaultPort = 5189;
constexpr int kMaxPort = 65535;

// Only a decimal number from 1 to 65535 names a port; the folder of the key store is named after it.
std::optional<int> port_of(std::string_view text) {
  // At most five digits keep the sum well inside an int until the range check: "70000" is read in
  // full and then refused, while "05189" gives 5189.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int port = 0;
  for (const char c : text) {
    if (!is_digit(c)) return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > kMaxPort) return std::nullopt;
  return port;
}

}  // namespace

Value CloudCommandLine::port_value() const {
  return cgport_given ? Value(std::to_string(cgport)) : Value(cgport);
}

Value CloudCommandLine::to_value(bool with_safe_code) const {
  return map({{"-cgip", cgip},
              {"-cgport", port_value()},
              {"-w", w},
              {"-h", h},
              {"-cgpkg", cgpkg},
              {"-cg_safecode", with_safe_code ? Value(cg_safecode) : Value()},
              {"-cg_savepath", cg_savepath}});
}

CloudCommandLine parse_command_line_text(std::string_view text) {
  std::string rest;
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') {
      // A quote that is never closed drops all the text after it.
      quoted = !quoted;
    } else if (!quoted) {
      rest += c;
    }
  }
  std::vector<std::string> pieces;
  for (const std::string& piece : split(trim(rest, " \t\r\n"), ' ')) {
    // Repeated spaces split into empty pieces. Dropping them keeps names and values paired below
    // and makes front() valid on every piece.
    if (!piece.empty()) pieces.push_back(piece);
  }
  // A program path without quotes comes before the first option.
  size_t first = 0;
  while (first < pieces.size() && pieces[first].front() != '-') ++first;
  std::map<std::string, std::string> options;
  // Pieces are taken in pairs, so a.exe -w 1920 -h 1080 skips a.exe and stores two options. A
  // repeated name keeps its last value, and a last name without a value is ignored.
  for (size_t i = first; i + 1 < pieces.size(); i += 2) options[pieces[i]] = pieces[i + 1];
  const auto option = [&options](const char* name, std::string fallback) {
    const auto found = options.find(name);
    return found == options.end() ? fallback : found->second;
  };
  // The type shows where a value came from: a given width is the text "1920", a missing one stays
  // the number 1280.
  const auto given = [&options](const char* name, const Value& fallback) {
    const auto found = options.find(name);
    return found == options.end() ? fallback : Value(found->second);
  };
  CloudCommandLine line;
  line.cgip = option("-cgip", line.cgip);
  const std::optional<int> port = port_of(option("-cgport", ""));
  line.cgport = port.value_or(kDefaultPort);
  line.cgport_given = port.has_value();
  line.w = given("-w", line.w);
  line.h = given("-h", line.h);
  line.cgpkg = option("-cgpkg", "");
  line.cg_safecode = option("-cg_safecode", "");
  line.cg_savepath = option("-cg_savepath", "");
  return line;
}

// MsgChannel is incomplete in the header, so the constructor and destructor, which need to be able
// to delete channel_, are defined here.
ChannelAdapter::ChannelAdapter(Sdk& sdk) : Module(sdk) {}
ChannelAdapter::~ChannelAdapter() = default;

CloudCommandLine ChannelAdapter::parse_command_line() {
  // A host that cannot give its command line leaves every option at its default.
  std::string text;
  try {
    text = host().call("get_command_line").first().text();
  } catch (const std::exception& error) {
    use<Log>().error(kTag, "parse_command_line error ", error.what());
  }
  CloudCommandLine line = parse_command_line_text(text);
  if (line.cgpkg.empty()) line.cgpkg = to_text(use<PackageInfo>().get_pkg_info()["pkg_name"].or_if_nil(""));
  return line;
}

void ChannelAdapter::stat_channel_error(std::string_view text) {
  use<CloudStat>().stat_err_msg(text);
  if (!on_windows()) return;
  // If the encoding fails, the report still goes out with empty extra text.
  const auto extra = json::encode(use<CloudStat>().get_cloud_stat_info());
  use<CrashSdk>().create_custom_log("exception", "on_connect_error", text, use<Md5>().sumhexa(text),
                                    extra.value_or(""));
}

void ChannelAdapter::create_msg_channel(std::string_view ip, int port, std::string_view pkg_name,
                                        Callback ok_cb) {
  stat_channel_error("create_msg_channel begin, its not error");
  if (channel_) return;
  use<PackUtils>().init_pkg_name(pkg_name);
  // The socket reconnects after errors and reports each new connection. The shared flag lets only
  // the first one reach ok_cb, even when the handler is copied.
  auto first = std::make_shared<bool>(true);
  // The constructor already starts to connect, and a failure there runs the connect-error handler
  // before channel_ is assigned, so these handlers must not touch channel_.
  channel_ = std::make_unique<MsgChannel>(
      sdk(), std::string(ip), port,
      [first, ok_cb] {
        if (!*first) return;
        *first = false;
        ok_cb();
      },
      [this](const std::string& text) {
        use<Log>().warn(kTag, text);
        stat_channel_error(concat("on_connect_error:", text));
      },
      [this](const std::string& text) {
        use<Log>().warn(kTag, text);
        stat_channel_error(concat("on_error:", text));
      });
  // on_message_ is looked up at each message, so set_message_handle may run before or after this
  // call and may replace the handler later.
  channel_->set_message_handler([this](const Value& text) { on_message_(text); });
}

void ChannelAdapter::send_message(const Value& data, Callback cb, const Value& id) {
  if (!channel_) {
    use<HostCalls>().answer_later(
        std::move(cb), {false, CLOUD_GAME_ERROR_CODES::SOCKET_ERROR, map({{"error_msg", "no channel"}}), id});
    return;
  }
  channel_->send_msg(
      data.text(),
      [this, cb](Args results) {
        cb.apply(results);
        // A failure has its code at index 1 and its body at index 2, so a time-out is recorded as
        // "pc_send_msg_time_out, " followed by the code.
        if (!results[0].truthy()) {
          stat_channel_error(concat(results[2]["error_msg"].or_if_nil(""), ", ", results[1]));
        }
      },
      id.integer());
}

void ChannelAdapter::describe(Exports& exports) {
  exports.function("create_msg_channel",
                   [this](const std::string& ip, int port, const std::string& pkg_name, Callback ok_cb) {
                     create_msg_channel(ip, port, pkg_name, std::move(ok_cb));
                   });
  exports.function("set_message_handle", &ChannelAdapter::set_message_handle);
  exports.function("send_message", &ChannelAdapter::send_message);
  // With false, the result holds nil in place of the safe code.
  exports.function("parse_command_line", [this] { return parse_command_line().to_value(false); });
}

}  // namespace vuvodez
