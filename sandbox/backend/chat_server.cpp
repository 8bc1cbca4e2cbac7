/*
 * Plays the chat server over byte buffers: input is collected until a length-prefixed frame is
 * whole, then deciphered, inflated if marked so, recorded and answered, and the sealed reply is
 * added to an output buffer for the caller to take. The plain prefix of the first frame names the
 * player and selects the key, so nothing can be deciphered before it. Cipher and zlib state run on
 * from frame to frame, so frames must be opened and sealed in the order they travel. Sessions,
 * groups and ignore lists belong to the server and are shared by its connections.
 */
#include "sandbox/backend/chat_server.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include "sandbox/backend/user_info_service.h"
#include "sandbox/crypto.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

// Position is the wire code: the first key is sent as 0x81 and the eleventh, "content_encoding",
// as 0x8B. Reordering or inserting entries changes the protocol. The values below follow the same
// rule, so "deflate" is 0x86.
constexpr std::array<const char*, 11> kStaticKeys = {"codec",  "method",    "session",         "code",
                                                     "error",  "timestamp", "trace",           "destination",
                                                     "source", "fragment",  "content_encoding"};
constexpr std::array<const char*, 6> kStaticValues = {"json", "sproto", "protobuf", "raw", "0", "deflate"};
constexpr int64_t kChatTokenLifetime = 3600;

// Thrown for input that breaks the protocol; receive catches it and hangs up.
struct Malformed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Big-endian, and the caller must supply at least four bytes. The cast to unsigned char keeps
// bytes from 0x80 up from turning negative.
uint32_t read_u32(std::string_view bytes) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value * 256 + static_cast<unsigned char>(bytes[i]);
  return value;
}

// The inverse of read_u32: 258 becomes the bytes 0, 0, 1, 2.
std::string u32(uint32_t value) {
  std::string out(4, '\0');
  for (int i = 3; i >= 0; --i, value /= 256) out[i] = static_cast<char>(value % 256);
  return out;
}

// The header chunk, read and written the way the server has always done it.
Value parse_header(std::string_view chunk) {
  Value header = map();
  size_t at = 0;
  const auto take = [&](size_t count) {
    // The position never passes the end of the chunk, so this subtraction cannot wrap around.
    if (chunk.size() - at < count) throw Malformed("header cut short");
    const std::string_view part = chunk.substr(at, count);
    at += count;
    return part;
  };
  // A pair needs at least a key byte and a value byte, so a single byte left at the end is
  // ignored.
  while (chunk.size() - at >= 2) {
    const unsigned char k = static_cast<unsigned char>(take(1)[0]);
    std::string key;
    // From 0x80 up the byte is a code from the key table; below that it is the length of a key
    // spelled out behind it. Code 0x80 itself would be index 0 and is refused.
    if (k >= 0x80) {
      const size_t index = k - 0x80;
      if (index < 1 || index > kStaticKeys.size()) throw Malformed("unknown key");
      key = kStaticKeys[index - 1];
    } else {
      key = take(k);
    }
    const unsigned char v = static_cast<unsigned char>(take(1)[0]);
    if (v >= 0x80) {
      const size_t index = v - 0x80;
      // Unlike an unknown key, an unknown value code is no error: the pair is left out and parsing
      // goes on, since the code takes no further bytes.
      if (index >= 1 && index <= kStaticValues.size()) header.set(key, kStaticValues[index - 1]);
      continue;
    }
    size_t length = v;
    // Values of 64 bytes or more have a two-byte length with 0x40 added to the first byte: 0x41
    // 0x2C is 1 * 256 + 44 = 300. The largest is 0x7F 0xFF, or 16383.
    if (v >= 0x40) length = (v - 0x40) * 256 + static_cast<unsigned char>(take(1)[0]);
    header.set(key, take(length));
  }
  return header;
}

// Mirrors parse_header, so the two must change together. The pair "content_encoding" and "deflate"
// shrinks to the two bytes 0x8B 0x86. A key that is spelled out must stay below 128 bytes and a
// value below 16384, or its length would not fit its code.
std::string write_header(const Value& header) {
  std::string out;
  for (const auto& [key, value] : header.entries()) {
    const std::string k = to_text(key), v = to_text(value);
    const auto key_at = std::find(kStaticKeys.begin(), kStaticKeys.end(), k);
    if (key_at != kStaticKeys.end()) {
      out += static_cast<char>(0x80 + (key_at - kStaticKeys.begin()) + 1);
    } else {
      out += static_cast<char>(k.size());
      out += k;
    }
    const auto value_at = std::find(kStaticValues.begin(), kStaticValues.end(), v);
    if (value_at != kStaticValues.end()) {
      out += static_cast<char>(0x80 + (value_at - kStaticValues.begin()) + 1);
    } else if (v.size() < 64) {
      out += static_cast<char>(v.size());
      out += v;
    } else {
      out += static_cast<char>(0x40 + v.size() / 256);
      out += static_cast<char>(v.size() % 256);
      out += v;
    }
  }
  return out;
}

}  // namespace

// One zlib stream per direction for the life of a connection, with RC4 running beside it.
struct ChatStandIn::Connection::Streams {
  // Both directions start from the same key but keep separate keystreams, so traffic one way does
  // not shift the other.
  explicit Streams(const std::string& key) : from_client(key), to_client(key) {
    deflater.zalloc = Z_NULL;
    inflater.zalloc = Z_NULL;
    deflateInit(&deflater, Z_DEFAULT_COMPRESSION);
    inflateInit(&inflater);
  }
  ~Streams() {
    deflateEnd(&deflater);
    inflateEnd(&inflater);
  }
  // Feeds one message through a stream that lives on afterwards. Later messages may refer back to
  // earlier ones, so each has to pass through exactly once and in order.
  std::string run(z_stream& stream, std::string_view input, bool deflating) {
    std::string out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    std::array<char, 16384> buffer;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
      stream.avail_out = buffer.size();
      // The sync flush makes deflate put out everything it holds, so the client can read this
      // message without waiting for the next one.
      const int status = deflating ? deflate(&stream, Z_SYNC_FLUSH) : inflate(&stream, Z_SYNC_FLUSH);
      // Z_BUF_ERROR only means that no progress was possible. It turns up when the round before
      // filled the buffer exactly and nothing was left.
      if (status != Z_OK && status != Z_BUF_ERROR && status != Z_STREAM_END) throw Malformed("zlib");
      out.append(buffer.data(), buffer.size() - stream.avail_out);
    } while (stream.avail_out == 0);
    // A full buffer may hide more output, hence the loop: 40000 bytes come out in rounds of 16384,
    // 16384 and 7232.
    return out;
  }
  Rc4Stream from_client;
  Rc4Stream to_client;
  z_stream deflater{};
  z_stream inflater{};
};

ChatStandIn::Connection::~Connection() = default;

// Bytes may arrive in any portions, with half a frame or several frames at a time. What is
// incomplete waits in input_ for the next call, and after a hang-up further input is ignored.
void ChatStandIn::Connection::receive(std::string_view bytes) {
  if (hung_up_) return;
  input_ += bytes;
  while (input_.size() >= 4 && !hung_up_) {
    const uint32_t length = read_u32(input_);
    // With 10 bytes buffered and a length of 8, only 6 payload bytes are here, so the frame waits.
    if (input_.size() - 4 < length) return;
    const std::string payload = input_.substr(4, length);
    // The frame leaves the buffer before it is handled, so the next round starts at the following
    // length.
    input_.erase(0, 4 + length);
    try {
      handle_frame(payload);
    } catch (const Malformed&) {
      hang_up();
    }
  }
}

// Hands out at most limit bytes and removes them, so repeated calls drain the output in order.
std::string ChatStandIn::Connection::take_output(size_t limit) {
  const std::string taken = output_.substr(0, limit);
  output_.erase(0, taken.size());
  return taken;
}

void ChatStandIn::Connection::close_by_client() {
  hung_up_ = true;
  destinations_.clear();
}

// Leaves output_ alone, so bytes queued before, such as a rejection line, can still be taken. With
// no destinations left the connection counts as logged out, and connections() skips it.
void ChatStandIn::Connection::hang_up() {
  hung_up_ = true;
  destinations_.clear();
}

// Moves the payload past the plain prefix, so that the caller is left with the enciphered part.
// Version 1 is a length and player id, then a length and token: 1, 2, "p1", 3, "abc" takes 8
// bytes. Version 0 has four bytes of expiry and then the player id. Returns false when the server
// has no key for this login, and throws when the prefix itself is broken.
bool ChatStandIn::Connection::read_prefix(std::string_view& payload) {
  const auto take = [&](size_t count) {
    if (payload.size() < count) throw Malformed("prefix cut short");
    const std::string_view part = payload.substr(0, count);
    payload.remove_prefix(count);
    return part;
  };
  const int version = static_cast<unsigned char>(take(1)[0]);
  std::string token;
  if (version == 1) {
    player_id_ = take(static_cast<unsigned char>(take(1)[0]));
    token = take(static_cast<unsigned char>(take(1)[0]));
  } else if (version == 0) {
    take(4);  // The player token's expiry.
    player_id_ = take(static_cast<unsigned char>(take(1)[0]));
  } else {
    throw Malformed("unknown login version");
  }
  const auto key = server_.key_for(player_id_, version == 1, token);
  if (!key) return false;
  key_ = *key;
  // Created once the key is known; until then send_frame does nothing and handle_frame refuses to
  // go on.
  streams_ = std::make_shared<Streams>(key_);
  return true;
}

void ChatStandIn::Connection::handle_frame(std::string_view payload) {
  std::string plain_prefix;
  if (first_frame_) {
    // Cleared before the prefix is read, since a connection gets one attempt at it: a failure
    // below hangs up.
    first_frame_ = false;
    const std::string_view whole = payload;
    if (!read_prefix(payload)) return hang_up();
    // What read_prefix consumed is the difference between the two lengths. It is kept for the
    // request record.
    plain_prefix = whole.substr(0, whole.size() - payload.size());
  }
  if (!streams_) throw Malformed("no keys");
  // Advances the keystream by the length of the payload, so every frame has to pass here once,
  // even one whose content is of no interest.
  const std::string body = streams_->from_client.apply(payload);
  if (body.size() < 2) throw Malformed("body cut short");
  // The body starts with a two-byte big-endian header length: 1, 5 means 1 * 256 + 5 = 261 bytes
  // of header, and the rest is content.
  const size_t header_length =
      static_cast<unsigned char>(body[0]) * 256 + static_cast<unsigned char>(body[1]);
  if (body.size() - 2 < header_length) throw Malformed("header cut short");
  const Value header = parse_header(std::string_view(body).substr(2, header_length));
  std::string content = body.substr(2 + header_length);
  // Goes by the header of each frame, so plain and compressed frames may alternate. A plain one
  // does not touch the inflater.
  if (header["content_encoding"] == "deflate") content = streams_->run(streams_->inflater, content, false);
  const Value message = json::decode(content);
  // Recorded before it is answered, so requests() also shows dropped heartbeats and rejected
  // logins.
  keep_latest(server_.requests_,
              map({{"player_id", player_id_},
                   {"destination", header["destination"]},
                   {"header", header},
                   {"message", message},
                   {"content", content},
                   {"plain_prefix", plain_prefix}}),
              kKeptRequests);
  server_.answer(*this, header, message);
}

// Does the steps of handle_frame in reverse: compress the content, put the header in front,
// encipher, then add the length. Each call moves the deflater and the keystream on, so the result
// must be sent, once, and in the order of sealing.
std::string ChatStandIn::Connection::seal(const Value& header, const Value& message) {
  const Value out_header = header;
  // A text is the content as it stands.
  std::string content = message.is_text() ? message.text() : json::encode(message).value_or("{}");
  if (deflate_) {
    out_header.set("content_encoding", "deflate");
    content = streams_->run(streams_->deflater, content, true);
  }
  const std::string chunk = write_header(out_header);
  std::string body;
  body += static_cast<char>(chunk.size() / 256);
  body += static_cast<char>(chunk.size() % 256);
  body += chunk;
  body += content;
  const std::string sealed = streams_->to_client.apply(body);
  return u32(static_cast<uint32_t>(sealed.size())) + sealed;
}

void ChatStandIn::Connection::send_frame(const Value& header, const Value& message) {
  // Without streams there is no key to seal with, and sealing for a closed connection would serve
  // no one.
  if (hung_up_ || !streams_) return;
  output_ += seal(header, message);
}

void ChatStandIn::Connection::send_garbage() {
  if (hung_up_) return;
  const std::string noise = "\x01\x02garbage that deciphers into nothing";
  // The length is right but the payload bypasses the cipher, so the client receives a whole frame
  // that it cannot decipher into a body. The server's keystream does not move.
  output_ += u32(static_cast<uint32_t>(noise.size())) + noise;
}

// --- The server ---

void ChatStandIn::install() {
  backend_.route(kTokenRoute, [this](const Request& request) { return issue_token(request); });
}

// Trades a player token, sent in a request header, for a chat token and the key that belongs to
// it. An unknown player token gets a 401.
Response ChatStandIn::issue_token(const Request& request) {
  const std::string player_token = request.header("tiklo-token");
  const auto key = backend_.service<UserInfoService>().chat_key_of_token(player_token);
  if (!key) return Response::failure(401);
  const std::string chat_token = concat("chat-", chat_tokens_.size() + 1);
  const Role* role = backend_.service<UserInfoService>().sender_of(request);
  // The token is stored with its player, because key_for accepts it from that player alone.
  // Without a known sender the id is "".
  chat_tokens_[chat_token] = {role ? role->player_id : "", *key};
  // In seconds of the backend's clock: at wall time 1000 the token is given as expiring at 4600.
  const int64_t expiry = static_cast<int64_t>(backend_.clock().wall_time().count()) + kChatTokenLifetime;
  return Response::json(map({{"code", 0},
                             {"message", "OK"},
                             {"chat_version", "2"},
                             {"chat_token", chat_token},
                             {"chat_token_info", map({{"key", *key}, {"expire_time", expiry}})}}));
}

// The older login is looked up by player id and ignores the token. The newer one needs a token
// that issue_token gave out, presented with the same player id.
std::optional<std::string> ChatStandIn::key_for(const std::string& player_id, bool v2,
                                                std::string_view token) const {
  if (!v2) return backend_.service<UserInfoService>().chat_key_of_player(player_id);
  const auto found = chat_tokens_.find(token);
  if (found == chat_tokens_.end() || found->second.player_id != player_id) return std::nullopt;
  return found->second.key;
}

// Returns null, as for a failed connect, when the host has no "chat" in its name or the port is
// refused.
ChatStandIn::ConnectionPtr ChatStandIn::accept(std::string_view host, int64_t port) {
  if (!contains_text(host, "chat")) return nullptr;
  if (refused_.count(port)) return nullptr;
  auto connection = std::make_shared<Connection>(*this);
  // The server holds weak references, so a connection lives as long as the caller keeps it.
  // Entries of those already gone are cleared out here.
  std::erase_if(connections_, [](const auto& weak) { return weak.expired(); });
  connections_.push_back(connection);
  ++accepted_;
  return connection;
}

// Affects later accepts; connections already open on the port stay.
void ChatStandIn::refuse_port(int64_t port, bool refused) {
  if (refused) {
    refused_.insert(port);
  } else {
    refused_.erase(port);
  }
}

// Each queued line uses up one login. It is sent as raw text, without length or cipher, and the
// connection closes behind it.
void ChatStandIn::reject_logins(std::string line, int times) {
  for (int i = 0; i < times; ++i) rejections_.push_back(line);
}

void ChatStandIn::release_replies(bool newest_first) {
  // The queue is emptied before anything is sent, so each held reply goes out at most once.
  auto held = std::move(held_);
  held_.clear();
  if (newest_first) std::reverse(held.begin(), held.end());
  // Sealed now, so that the keystream runs in the order of sending.
  for (const Held& one : held) {
    // A connection that its owner has dropped in the meantime is skipped.
    if (const auto connection = one.connection.lock()) connection->send_frame(one.header, one.reply);
  }
}

// Returns a list of its own that also keeps the connections alive, so callers can hang up while
// they walk through it.
std::vector<ChatStandIn::ConnectionPtr> ChatStandIn::connections() const {
  std::vector<ConnectionPtr> live;
  for (const auto& weak : connections_) {
    if (const auto connection = weak.lock(); connection && !connection->hung_up()) live.push_back(connection);
  }
  return live;
}

// Reaches every open connection of the player that has logged in to this destination. With none,
// the message is not kept for later.
void ChatStandIn::push(std::string_view player_id, std::string_view destination, const Value& body,
                       std::string_view method) {
  Value header = map({{"destination", destination}});
  if (!method.empty()) header.set("method", method);
  for (const ConnectionPtr& connection : connections()) {
    if (connection->player_id() == player_id && connection->logged_in(destination)) {
      connection->send_frame(header, body);
    }
  }
}

void ChatStandIn::send_garbage(std::string_view player_id) {
  for (const ConnectionPtr& connection : connections()) {
    if (connection->player_id() == player_id) connection->send_garbage();
  }
}

void ChatStandIn::hang_up(std::string_view player_id) {
  for (const ConnectionPtr& connection : connections()) {
    if (connection->player_id() == player_id) connection->hang_up();
  }
}

// Queues the reply that many times; each request with this cmd takes one, and after that the
// computed replies return. A nil reply leaves the request unanswered.
void ChatStandIn::script_reply(std::string_view cmd, Value reply, int times) {
  auto& replies = scripted_[std::string(cmd)];
  for (int i = 0; i < times; ++i) replies.push_back(reply);
}

std::vector<Value> ChatStandIn::requests(std::string_view cmd) const {
  std::vector<Value> found;
  for (const Value& request : requests_) {
    if (cmd.empty() || request["message"]["cmd"] == cmd) found.push_back(request);
  }
  return found;
}

std::vector<Value> ChatStandIn::messages(std::string_view session_id) const {
  const Session* found = session(session_id);
  return found ? std::vector<Value>(found->messages.begin(), found->messages.end()) : std::vector<Value>();
}

// Shares the search of the const overload. The cast is sound because this object is not const
// here.
ChatStandIn::Session* ChatStandIn::session(std::string_view id) {
  return const_cast<Session*>(std::as_const(*this).session(id));
}

const ChatStandIn::Session* ChatStandIn::session(std::string_view id) const {
  const auto found = std::find_if(sessions_.begin(), sessions_.end(),
                                  [id](const Session& session) { return session.id == id; });
  return found == sessions_.end() ? nullptr : &*found;
}

// Decides in a fixed order: dropped heartbeat, queued rejection, scripted reply, computed reply. A
// scripted reply replaces reply_to altogether, so the request then changes no session or group and
// causes no pushes.
void ChatStandIn::answer(Connection& connection, const Value& header, const Value& message) {
  const std::string cmd = message["cmd"].text_or("");
  if (cmd == "heartbeat" && drop_heartbeats) return;
  if (cmd == "login" && !rejections_.empty()) {
    connection.output_ += rejections_.front();
    rejections_.pop_front();
    return connection.hang_up();
  }
  Value reply;
  if (auto scripted = scripted_.find(cmd); scripted != scripted_.end() && !scripted->second.empty()) {
    reply = scripted->second.front();
    scripted->second.pop_front();
  } else {
    reply = reply_to(connection, header, message);
  }
  if (reply.is_nil()) return;
  // Looks at the reply and not at its origin, so a scripted login with code 0 logs the connection
  // in as well.
  if (cmd == "login" && reply["code"] == 0) {
    connection.destinations_.insert(header["destination"].text_or("chat"));
    for (const Value& offered : message["accept_encoding"].items()) {
      // Set before the reply is sealed, so the login reply itself already goes out compressed.
      if (offered == "deflate") connection.deflate_ = true;
    }
  }
  // Echoing the session of the request lets the client pair the reply with it.
  const Value out_header = map({{"destination", header["destination"]}, {"session", header["session"]}});
  if (hold_replies_) {
    for (const auto& weak : connections_) {
      // Only a plain reference is at hand, so the matching weak pointer is looked up; the held
      // reply must not keep the connection alive.
      if (weak.lock().get() == &connection) held_.push_back({weak, out_header, reply});
    }
    return;
  }
  connection.send_frame(out_header, reply);
  // Taken out of the queue first and sent behind the reply, so the client sees its own answer
  // before the events that it caused.
  const std::vector<Pending> pushes = std::exchange(after_reply_, {});
  for (const Pending& pending : pushes) push(pending.player_id, pending.destination, pending.body);
}

// Queues instead of sending, because the commands call it while their reply is still being built.
void ChatStandIn::push_after_reply(std::string player_id, std::string destination, Value body) {
  after_reply_.push_back({std::move(player_id), std::move(destination), std::move(body)});
}

Value ChatStandIn::reply_to(Connection& connection, const Value& header, const Value& message) {
  const std::string cmd = message["cmd"].text_or("");
  if (cmd == "login") return login(connection, header, message);
  if (cmd == "send") return deliver(connection, header, message);
  if (cmd == "get_session_msg") {
    const Value messages = list();
    for (const Value& stored : this->messages(message["session_id"].text_or(""))) messages.push(stored);
    return map({{"code", 0}, {"cmd", cmd}, {"msgs", messages}});
  }
  if (cmd == "get_latest_session") {
    return map({{"code", 0}, {"cmd", cmd}, {"sessions", latest_sessions(connection.player_id())}});
  }
  if (cmd == "set_msg_received") return mark_read(connection.player_id(), message);
  if (cmd == "create_group" || cmd == "reply_add_group_member" || cmd == "delete_group") {
    return group_command(connection, cmd, message);
  }
  if (cmd == "get_agora_channel_token" || cmd == "set_voice_channel_status") {
    return voice_command(connection, cmd, message);
  }
  if (cmd == "ignore" || cmd == "unignore") return ignore(connection, cmd == "ignore", message["data"]);
  // Any other cmd, heartbeats among them, is simply confirmed.
  return map({{"code", 0}, {"cmd", cmd}});
}

Value ChatStandIn::login(Connection& connection, const Value& header, const Value& message) {
  const std::string token = message["token"].text_or("");
  // Both kinds of token are accepted: a chat token from issue_token or a player token. With an
  // unknown one the connection stays open but is not logged in, since the code is not 0.
  const bool known = chat_tokens_.count(token) > 0 ||
                     backend_.service<UserInfoService>().chat_key_of_token(token).has_value();
  if (!known) return map({{"code", 401}, {"msg", "token invalid"}, {"cmd", "login"}});
  const Value ignored = ignored_[connection.player_id()];
  const Value groups = groups_[connection.player_id()];
  return map(
      {{"code", 0},
       {"cmd", "login"},
       {"groups", groups.is_nil() ? list() : groups},
       {"ignore_data", ignored.is_nil() ? map({{"sessions", list()}, {"group_types", list()}}) : ignored}});
}

// Rebuilds both lists. Ignoring b and c on top of a, b gives a, b, c; unignoring b and c then
// leaves a.
Value ChatStandIn::ignore(Connection& connection, bool adding, const Value& data) {
  Value ignored = ignored_[connection.player_id()];
  if (ignored.is_nil()) {
    ignored = map({{"sessions", list()}, {"group_types", list()}});
    // Stored before it is filled, so that the changes below apply to the player's stored entry.
    ignored_.set(connection.player_id(), ignored);
  }
  for (const std::string_view field : {"sessions", "group_types"}) {
    const Value kept = list();
    for (const Value& id : ignored[field].items()) {
      bool named = false;
      for (const Value& given : data[field].items()) named = named || given == id;
      if (adding || !named) kept.push(id);
    }
    if (adding) {
      for (const Value& given : data[field].items()) {
        bool known = false;
        // Compares with the list as it grows, so an id that is given twice is added once.
        for (const Value& id : kept.items()) known = known || given == id;
        if (!known) kept.push(given);
      }
    }
    ignored.set(field, kept);
  }
  return map({{"code", 0}, {"cmd", adding ? "ignore" : "unignore"}, {"ignore_data", ignored}});
}

Value ChatStandIn::deliver(Connection& connection, const Value& header, const Value& message) {
  const std::string session_id = message["session_id"].text_or("");
  const int64_t msg_id = ++next_msg_id_;
  const int64_t ts = static_cast<int64_t>(backend_.clock().wall_time().count());
  const std::string destination = header["destination"].text_or("chat");
  const Value record = map({{"msg_id", msg_id},
                            {"send_id", message["send_id"]},
                            {"src_id", connection.player_id()},
                            {"session_id", session_id},
                            {"ts", ts},
                            {"src_type", "user"},
                            {"src_info", map({{"user_id", connection.player_id()}, {"scene", "chat"}})},
                            {"reader_status", 0},
                            {"content", message["content"]}});
  Session* history = session(session_id);
  // A session comes into being with its first message.
  if (!history) history = &sessions_.emplace_back(Session{.id = session_id});
  keep_latest(history->messages, record, kKeptMessages);
  // A personal session is "a:b"; a group's session is the group. The sender hears its own message too.
  std::vector<std::string> members = split(session_id, ':');
  // For "p1:p2" the split gives both players. A group id names no player, so its members replace
  // the result of the split.
  if (const Value group = live_groups_[session_id]; group.is_map()) {
    members.clear();
    for (const Value& member : group["member_infos"].items()) members.push_back(to_text(member["user_id"]));
  }
  for (const std::string& member : members) {
    // Each member gets a deep copy, so a later change to the stored record, such as mark_read,
    // cannot alter a push that is waiting.
    push_after_reply(member, destination, map({{"cmd", "info_msg"}, {"msgs", list({deep_copy(record)})}}));
  }
  return map({{"code", 0}, {"cmd", "send"}, {"msg_id", msg_id}, {"session_id", session_id}, {"ts", ts}});
}

// Lists the player's sessions in the order of their first messages, each with its newest message
// only. Once a group is deleted its id matches no player, so its session is no longer listed.
Value ChatStandIn::latest_sessions(const std::string& player_id) const {
  const Value sessions = list();
  for (const auto& [id, messages] : sessions_) {
    const Value group = live_groups_[id];
    bool member = false;
    if (group.is_map()) {
      for (const Value& user : group["member_infos"].items())
        member = member || to_text(user["user_id"]) == player_id;
    } else {
      for (const std::string& side : split(id, ':')) member = member || side == player_id;
    }
    if (!member || messages.empty()) continue;
    int64_t unread = 0;
    for (const Value& message : messages) {
      // Own messages never count: of three messages, two from the other side and one of those
      // read, 1 is unread.
      if (to_text(message["src_id"]) != player_id && message["reader_status"] == 0) ++unread;
    }
    const Value info = map({{"id", id}, {"unread", unread}});
    if (group.is_map()) info.set("info", deep_copy(group));
    sessions.push(map({{"session_info", info}, {"last_msgs", list({deep_copy(messages.back())})}}));
  }
  return sessions;
}

// Marks what others sent, up to and including received_ts: with times 10, 20, 30 and received_ts
// 20, the first two are marked. Without received_ts all of them are.
Value ChatStandIn::mark_read(const std::string& player_id, const Value& message) {
  const Value received_ts = message["received_ts"];
  for (const Value& stored : messages(message["session_id"].text_or(""))) {
    if (to_text(stored["src_id"]) == player_id) continue;
    if (!received_ts.is_nil() && stored["ts"].number_or(0) > received_ts.number_or(0)) continue;
    // Relies on the values returned by messages() still referring to the stored records.
    stored.set("reader_status", 1);
  }
  return map({{"code", 0}, {"cmd", "set_msg_received"}});
}

Value ChatStandIn::group_command(Connection& connection, const std::string& cmd, const Value& message) {
  const std::string& me = connection.player_id();
  // Uses the member list as it is at the moment of the call, so it matters whether a command calls
  // this before or after changing the list.
  const auto to_members = [&](const Value& group, const Value& body) {
    for (const Value& member : group["member_infos"].items()) {
      push_after_reply(to_text(member["user_id"]), "chat", deep_copy(body));
    }
  };
  if (cmd == "create_group") {
    const std::string id = concat("group_", ++next_group_id_);
    const Value invited = list();
    for (const Value& user : message["members"].items()) {
      if (to_text(user) != me) invited.push(map({{"user_id", user}}));
    }
    const Value info = message["info"].is_map() ? message["info"] : map({{"name", message["group_name"]}});
    const Value group = map({{"group_id", id},
                             {"info", info},
                             {"member_infos", list({map({{"user_id", me}})})},
                             {"invited_member_infos", invited},
                             {"voice_channel_users", list()}});
    live_groups_.set(id, group);
    // The creator is the sole member so far, so no one else is told; the invited join through
    // reply_add_group_member.
    to_members(group, map({{"cmd", "info_create_group"}, {"group", group}}));
    return map({{"code", 0}, {"cmd", cmd}, {"group_id", id}});
  }
  const std::string id = message["group_id"].text_or("");
  const Value group = live_groups_[id];
  if (!group.is_map()) return map({{"code", 404}, {"cmd", cmd}, {"message", "no such group"}});
  if (cmd == "reply_add_group_member") {
    const Value invited = list();
    bool was_invited = false;
    for (const Value& user : group["invited_member_infos"].items()) {
      if (to_text(user["user_id"]) == me) {
        was_invited = true;
      } else {
        invited.push(user);
      }
    }
    if (!was_invited) return map({{"code", 403}, {"cmd", cmd}, {"message", "not invited"}});
    // The invitation is used up whether the answer is yes or no, so a second answer gets the 403
    // above.
    group.set("invited_member_infos", invited);
    if (message["is_agree"].is_true()) {
      // Sent before the list grows: the earlier members hear of the newcomer, who instead receives
      // the whole group below.
      to_members(group, map({{"cmd", "info_add_group_member"},
                             {"group_id", id},
                             {"add_member_infos", list({map({{"user_id", me}})})}}));
      // Appended at the end, so the creator stays first, which is what delete_group checks.
      group["member_infos"].push(map({{"user_id", me}}));
      push_after_reply(me, "chat", map({{"cmd", "info_create_group"}, {"group", deep_copy(group)}}));
    }
    return map({{"code", 0}, {"cmd", cmd}, {"group_id", id}});
  }
  // delete_group: only the owner, the first member, dissolves.
  if (to_text(group["member_infos"].at(0)["user_id"]) != me) {
    return map({{"code", 403}, {"cmd", cmd}, {"message", "not the owner"}});
  }
  to_members(group, map({{"cmd", "info_delete_group"}, {"group_id", id}, {"reason", 1}}));
  // Stored messages stay in the session, but a send to this id no longer finds any members.
  live_groups_.erase(id);
  return map({{"code", 0}, {"cmd", cmd}, {"group_id", id}});
}

Value ChatStandIn::voice_command(Connection& connection, const std::string& cmd, const Value& message) {
  const std::string& me = connection.player_id();
  const Value group_id = message["group_id"];
  if (cmd == "get_agora_channel_token") {
    // The newer form: a token and the numeric voice user id of the player.
    return map({{"code", 0},
                {"cmd", cmd},
                {"token", concat("voice-token-", to_text(group_id), "-", me)},
                {"uid", 9000 + static_cast<int64_t>(me.size())}});
  }
  // The server tells the channel's members who is in it and whether their microphones are open.
  const Value user = map({{"user_id", me},
                          {"voice_user_id", message["voice_user_id"]},
                          {"mute", message["mute"].is_nil() ? Value(true) : message["mute"]}});
  // Any other channel_status is confirmed without a push. A missing mute was reported as muted
  // above.
  if (message["channel_status"] == "joined") {
    push_after_reply(
        me, "chat",
        map({{"cmd", "info_voice_channel_user_change"}, {"group_id", group_id}, {"updates", list({user})}}));
  }
  return map({{"code", 0}, {"cmd", cmd}});
}

}  // namespace vuvodez::sandbox
