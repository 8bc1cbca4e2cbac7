#include "vuvodez/chat/chat_data_pack.h"

#include "vuvodez/chat/chat_log.h"
#include "vuvodez/chat/chat_protocol.h"
#include "vuvodez/chat/chat_token.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/profile.h"
#include "vuvodez/libs/gzip.h"
#include "vuvodez/libs/rc4.h"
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

void put_u32(char* out, size_t value) {
  for (size_t at = 0; at < kFrameLengthSize; ++at) {
    out[at] = static_cast<char>((value >> (8 * (kFrameLengthSize - 1 - at))) & 0xFF);
  }
}

// The keystream of `key`, or none for an empty key, with which no frame can be made or read.
std::optional<Rc4Keystream> keystream(std::string_view key) {
  if (key.empty()) return std::nullopt;
  return Rc4Keystream(key);
}

void trim_scratch(std::string& scratch) {
  if (scratch.capacity() > kLargestKeptScratch) std::string().swap(scratch);
}

// A record part of a request; an absent one is empty. Another kind would be sent as a record it is not.
Value record_part(const Value& part, std::string_view name) {
  if (part.is_nil()) return map();
  if (!part.is_table()) throw Error(concat(name, " must be a table, not a ", part.type_name()));
  return part;
}

}  // namespace

struct ChatDataPack::Streams {
  std::optional<Rc4Keystream> send_cipher;
  std::optional<Rc4Keystream> receive_cipher;
  bool is_first_rpc_request = true;
  bool server_deflate_support = false;
  std::optional<ZlibStream> deflate;
  std::optional<ZlibStream> inflate;
  // Kept from frame to frame, so that a frame of a usual size allocates none of them: the JSON of a request,
  // the frame that is made, enciphered where it stands, the body of a received frame, deciphered into it, and
  // its content, which is read in place.
  std::string json;
  std::string frame;
  std::string body;
  std::string content;
  json::Reader reader;
  // Made at the first use; the headers that are read share them.
  std::optional<chat_protocol::HeaderTexts> header_texts;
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
  streams_->send_cipher = keystream(key);
  streams_->receive_cipher = keystream(key);
}

std::string_view ChatDataPack::pack_data(const ChatFrameParts& parts) {
  Streams& state = *streams_;
  const Value header = record_part(parts.content_header, "content_header");
  const Value body = record_part(parts.content_body, "content_body");
  if (state.server_deflate_support) {
    if (state.deflate_text.is_nil()) state.deflate_text = kDeflate;
    header.set("content_encoding", state.deflate_text);
  }
  // The frame in one buffer: its length, the login prefix, then the body, which is enciphered where it
  // stands. The body is the header chunk after its length, then the content.
  const std::string_view prefix = state.is_first_rpc_request ? std::string_view(parts.rpc_header) : "";
  std::string& frame = state.frame;
  trim_scratch(frame);  // After a large frame.
  frame.assign(kFrameLengthSize, '\0');
  frame += prefix;
  const size_t body_start = frame.size();
  frame.append(kHeaderLengthSize, '\0');
  chat_protocol::encode_header_to(frame, header);
  const size_t header_length = frame.size() - body_start - kHeaderLengthSize;
  if (header_length > 0xFFFF) throw Error("chat header too long");
  frame[body_start] = static_cast<char>(header_length >> 8);
  frame[body_start + 1] = static_cast<char>(header_length & 0xFF);
  const auto empty_tables =
      parts.encode_empty_array ? json::EmptyTables::kByKind : json::EmptyTables::kAsObjects;
  if (state.server_deflate_support) {
    state.json.clear();
    if (!json::encode_to(state.json, body, empty_tables))
      throw Error("chat request cannot be written as JSON");
    if (!state.deflate) state.deflate = ZlibStream::deflate();
    const bool deflated = state.deflate->feed(state.json, ZlibStream::Flush::kSync, frame);
    trim_scratch(state.json);
    if (!deflated) throw Error("chat request cannot be deflated");
  } else if (!json::encode_to(frame, body, empty_tables)) {
    throw Error("chat request cannot be written as JSON");
  }
  if (!state.send_cipher) throw Error("no cipher for the chat connection");
  state.send_cipher->run_in_place(frame.data() + body_start, frame.size() - body_start);
  put_u32(frame.data(), frame.size() - kFrameLengthSize);
  state.is_first_rpc_request = false;
  return frame;
}

std::optional<ChatFrame> ChatDataPack::unpack_data(std::string_view payload) {
  Streams& state = *streams_;
  try {
    if (!state.receive_cipher) throw Error("no cipher for the chat connection");
    Rc4Keystream& cipher = *state.receive_cipher;
    // The header is deciphered first, since it says where the content goes: a plain content straight into
    // the buffer that is read in place, a deflated one beside the header, to be inflated into that buffer.
    std::string& body = state.body;
    if (payload.size() < kHeaderLengthSize) throw Error("chat body truncated");
    body.resize(kHeaderLengthSize);
    cipher.run(payload.data(), body.data(), kHeaderLengthSize);
    const size_t header_length = (static_cast<uint8_t>(body[0]) << 8) | static_cast<uint8_t>(body[1]);
    if (payload.size() - kHeaderLengthSize < header_length) throw Error("chat header truncated");
    body.resize(kHeaderLengthSize + header_length);
    cipher.run(payload.data() + kHeaderLengthSize, body.data() + kHeaderLengthSize, header_length);
    if (!state.header_texts) state.header_texts = chat_protocol::HeaderTexts::make();
    ChatFrame frame{.header = chat_protocol::decode_header(std::string_view(body).substr(kHeaderLengthSize),
                                                           *state.header_texts)};
    const std::string_view content = payload.substr(kHeaderLengthSize + header_length);
    state.content.clear();
    if (frame.header["content_encoding"] == kDeflate) {
      state.server_deflate_support = true;
      body.resize(body.size() + content.size());
      char* const deflated = body.data() + kHeaderLengthSize + header_length;
      cipher.run(content.data(), deflated, content.size());
      if (!state.inflate) state.inflate = ZlibStream::inflate();
      if (!state.inflate->feed(std::string_view(deflated, content.size()), ZlibStream::Flush::kSync,
                               state.content)) {
        throw Error("chat content does not inflate");
      }
    } else {
      state.content.resize(content.size());
      cipher.run(content.data(), state.content.data(), content.size());
    }
    if (!state.content.empty()) {
      const Value message = state.reader.decode_in_place(state.content);
      if (message.is_table()) frame.message = message;
    }
    trim_scratch(state.body);
    trim_scratch(state.content);
    return frame;
  } catch (const Error& error) {
    trim_scratch(state.body);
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

void ChatDataPack::describe(Exports& exports) {
  exports.function("init", &ChatDataPack::init);
  exports.function("pack_data", [this](const Value& request, const Value& options) {
    if (!request.is_nil() && !request.is_table())
      throw Error(concat("a request must be a table, not a ", request.type_name()));
    const Value rpc_header = request["rpc_header"];
    if (!rpc_header.is_nil() && !rpc_header.is_text())
      throw Error(concat("rpc_header must be a string, not a ", rpc_header.type_name()));
    return std::string(pack_data({.rpc_header = rpc_header.text_or(""),
                                  .content_header = request["content_header"],
                                  .content_body = request["content_body"],
                                  .encode_empty_array = options["encode_empty_array"].truthy()}));
  });
  exports.function("unpack_data", [this](std::string_view payload) -> Values {
    const auto frame = unpack_data(payload);
    if (!frame) return {false};
    return {true, frame->header, frame->message};
  });
  exports.function("reset", &ChatDataPack::reset);
  exports.function("is_support_deflate", &ChatDataPack::is_support_deflate);
  Exports parts = exports.group("DATA_PARTS");
  parts.constant("RPC_HEADER", "rpc_header");
  parts.constant("CONTENT_HEADER", "content_header");
  parts.constant("CONTENT_BODY", "content_body");
  exports.group("ENCODING_TYPES").constant("DEFLATE", kDeflate);
}

}  // namespace vuvodez
