#include "vuvodez/chat/chat_data_pack.h"

#include "vuvodez/chat/chat_log.h"
#include "vuvodez/chat/chat_protocol.h"
#include "vuvodez/chat/chat_token.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/json.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/libs/crypt.h"
#include "vuvodez/libs/gzip.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "chat#data_pack";
constexpr std::string_view kDeflate = "deflate";
constexpr size_t kHeaderLengthSize = 2;
constexpr size_t kFrameLengthSize = 4;

void put_u16(std::string& out, size_t value) {
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
  out.push_back(static_cast<char>(value & 0xFF));
}

void put_u32(std::string& out, size_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

}  // namespace

struct ChatDataPack::Streams {
  Value send_cipher;
  Value receive_cipher;
  bool is_first_rpc_request = true;
  bool server_deflate_support = false;
  std::optional<ZlibStream> deflate;
  std::optional<ZlibStream> inflate;
};

ChatDataPack::ChatDataPack(Sdk& sdk) : Module(sdk), streams_(std::make_unique<Streams>()) {}
ChatDataPack::~ChatDataPack() = default;

void ChatDataPack::init() {
  ChatTokenUtil& tokens = use<ChatTokenUtil>();
  std::string key;
  std::string_view version = ChatTokenUtil::LOGIN_V2;
  if (tokens.is_chat_token_valid()) {
    key = tokens.get_chat_token_info_key().text_or("");
    use<Log>().debug(kTag, "login v2: the chat token key enciphers");
  }
  if (key.empty()) {
    version = ChatTokenUtil::LOGIN_V1;
    const Value body = use<Profile>().get_player_token_body();
    if (!body.is_nil()) {
      key = body["key"].text_or("");
      use<Log>().debug(kTag, "login v1: the tiklo token key enciphers");
    } else {
      use<Log>().debug(kTag, "login v1: no player token, the key is empty");
      use<Stat>().stat_error_with_limit(kTag, "mivo_chat_data_pack_init_token_is_nil",
                                        "mivo_chat_data_pack_init_token_is_nil", "mivo_chat_token_is_nil");
    }
  }
  tokens.curr_login_version = version;
  const Crypt& crypt = use<Crypt>();
  streams_->send_cipher = crypt.rc4_key(key);
  streams_->receive_cipher = crypt.rc4_key(key);
}

std::string ChatDataPack::pack_data(const ChatFrameParts& parts) {
  Streams& state = *streams_;
  const Value header = parts.content_header.is_table() ? parts.content_header : map();
  const Value body = parts.content_body.is_table() ? parts.content_body : map();
  if (state.server_deflate_support) header.set("content_encoding", kDeflate);
  const std::string header_chunk = chat_protocol::encode_header(header);
  if (header_chunk.size() > 0xFFFF) throw Error("chat header too long");
  auto json = json::encode(
      body, parts.encode_empty_array ? json::EmptyTables::kByKind : json::EmptyTables::kAsObjects);
  if (!json) throw Error("chat request cannot be written as JSON");
  std::string content = std::move(*json);
  if (state.server_deflate_support) {
    if (!state.deflate) state.deflate = ZlibStream::deflate();
    auto deflated = state.deflate->feed(content, ZlibStream::Flush::kSync);
    if (!deflated) throw Error("chat request cannot be deflated");
    content = std::move(*deflated);
  }
  std::string plain;
  plain.reserve(kHeaderLengthSize + header_chunk.size() + content.size());
  put_u16(plain, header_chunk.size());
  plain += header_chunk;
  plain += content;
  const auto enciphered = use<Crypt>().rc4_run(state.send_cipher, plain);
  if (!enciphered) throw Error("no cipher for the chat connection");

  std::string frame;
  const std::string_view prefix = state.is_first_rpc_request ? std::string_view(parts.rpc_header) : "";
  state.is_first_rpc_request = false;
  frame.reserve(kFrameLengthSize + prefix.size() + enciphered->size());
  put_u32(frame, prefix.size() + enciphered->size());
  frame += prefix;
  frame += *enciphered;
  return frame;
}

std::optional<ChatFrame> ChatDataPack::unpack_data(std::string_view payload) {
  Streams& state = *streams_;
  try {
    const auto plain = use<Crypt>().rc4_run(state.receive_cipher, payload);
    if (!plain) throw Error("no cipher for the chat connection");
    if (plain->size() < kHeaderLengthSize) throw Error("chat body truncated");
    const size_t header_length = (static_cast<uint8_t>((*plain)[0]) << 8) | static_cast<uint8_t>((*plain)[1]);
    if (plain->size() - kHeaderLengthSize < header_length) throw Error("chat header truncated");
    const std::string_view rest = std::string_view(*plain).substr(kHeaderLengthSize);
    ChatFrame frame{.header = chat_protocol::decode_header(rest.substr(0, header_length))};
    std::string_view content = rest.substr(header_length);
    std::string inflated;
    if (frame.header["content_encoding"] == kDeflate) {
      state.server_deflate_support = true;
      if (!state.inflate) state.inflate = ZlibStream::inflate();
      auto output = state.inflate->feed(content, ZlibStream::Flush::kSync);
      if (!output) throw Error("chat content does not inflate");
      inflated = std::move(*output);
      content = inflated;
    }
    if (!content.empty()) {
      const Value message = json::decode(content);
      if (message.is_table()) frame.message = message;
    }
    return frame;
  } catch (const Error& error) {
    use<ApiLog>().warn(use<ChatLogUtil>().header(), kTag, "decrypt_messge_has_error", list({error.what()}));
    return std::nullopt;
  }
}

void ChatDataPack::reset() {
  Streams& state = *streams_;
  if (state.deflate) state.deflate->feed("", ZlibStream::Flush::kFinish);
  if (state.inflate) state.inflate->feed("", ZlibStream::Flush::kFinish);
  state.deflate.reset();
  state.inflate.reset();
  state.is_first_rpc_request = true;
  state.server_deflate_support = false;
}

}  // namespace vuvodez
