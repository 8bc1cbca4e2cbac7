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
// Scratch space beyond this is given back after the frame that needed it.
constexpr size_t kLargestKeptScratch = 64 * 1024;

void put_u32(std::string& out, size_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void trim_scratch(std::string& scratch) {
  if (scratch.capacity() > kLargestKeptScratch) std::string().swap(scratch);
}

}  // namespace

struct ChatDataPack::Streams {
  Value send_cipher;
  Value receive_cipher;
  bool is_first_rpc_request = true;
  bool server_deflate_support = false;
  std::optional<ZlibStream> deflate;
  std::optional<ZlibStream> inflate;
  // Kept from frame to frame, so that a frame of a usual size allocates none of them: the JSON of a request,
  // the body before encipherment, and a received content, which is read in place.
  std::string json;
  std::string body;
  std::string content;
  json::Reader reader;
  // Made at the first use; the headers that are read share them.
  std::optional<chat_protocol::StaticTexts> header_texts;
  Value deflate_text;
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
  if (state.server_deflate_support) {
    if (state.deflate_text.is_nil()) state.deflate_text = kDeflate;
    header.set("content_encoding", state.deflate_text);
  }
  // The body: the header chunk after its length, then the content.
  std::string& plain = state.body;
  plain.assign(kHeaderLengthSize, '\0');
  chat_protocol::encode_header_to(plain, header);
  const size_t header_length = plain.size() - kHeaderLengthSize;
  if (header_length > 0xFFFF) throw Error("chat header too long");
  plain[0] = static_cast<char>(header_length >> 8);
  plain[1] = static_cast<char>(header_length & 0xFF);
  const auto empty_tables =
      parts.encode_empty_array ? json::EmptyTables::kByKind : json::EmptyTables::kAsObjects;
  if (state.server_deflate_support) {
    state.json.clear();
    if (!json::encode_to(state.json, body, empty_tables))
      throw Error("chat request cannot be written as JSON");
    if (!state.deflate) state.deflate = ZlibStream::deflate();
    const bool deflated = state.deflate->feed(state.json, ZlibStream::Flush::kSync, plain);
    trim_scratch(state.json);
    if (!deflated) throw Error("chat request cannot be deflated");
  } else if (!json::encode_to(plain, body, empty_tables)) {
    throw Error("chat request cannot be written as JSON");
  }
  const Value enciphered = use<Crypt>().rc4_run_value(state.send_cipher, std::string_view(plain));
  trim_scratch(plain);
  if (!enciphered.is_text()) throw Error("no cipher for the chat connection");

  std::string frame;
  const std::string_view prefix = state.is_first_rpc_request ? std::string_view(parts.rpc_header) : "";
  state.is_first_rpc_request = false;
  frame.reserve(kFrameLengthSize + prefix.size() + enciphered.view().size());
  put_u32(frame, prefix.size() + enciphered.view().size());
  frame += prefix;
  frame += enciphered.view();
  return frame;
}

std::optional<ChatFrame> ChatDataPack::unpack_data(std::string_view payload) {
  Streams& state = *streams_;
  try {
    const Value deciphered = use<Crypt>().rc4_run_value(state.receive_cipher, payload);
    if (!deciphered.is_text()) throw Error("no cipher for the chat connection");
    const std::string_view plain = deciphered.view();
    if (plain.size() < kHeaderLengthSize) throw Error("chat body truncated");
    const size_t header_length = (static_cast<uint8_t>(plain[0]) << 8) | static_cast<uint8_t>(plain[1]);
    if (plain.size() - kHeaderLengthSize < header_length) throw Error("chat header truncated");
    const std::string_view rest = plain.substr(kHeaderLengthSize);
    if (!state.header_texts) state.header_texts = chat_protocol::StaticTexts::make();
    ChatFrame frame{.header =
                        chat_protocol::decode_header(rest.substr(0, header_length), *state.header_texts)};
    const std::string_view content = rest.substr(header_length);
    state.content.clear();
    if (frame.header["content_encoding"] == kDeflate) {
      state.server_deflate_support = true;
      if (!state.inflate) state.inflate = ZlibStream::inflate();
      if (!state.inflate->feed(content, ZlibStream::Flush::kSync, state.content)) {
        throw Error("chat content does not inflate");
      }
    } else {
      state.content.assign(content);
    }
    if (!state.content.empty()) {
      const Value message = state.reader.decode_in_place(state.content);
      if (message.is_table()) frame.message = message;
    }
    trim_scratch(state.content);
    return frame;
  } catch (const Error& error) {
    trim_scratch(state.content);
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
