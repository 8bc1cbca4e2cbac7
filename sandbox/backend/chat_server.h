// The chat server: frames over one TCP connection per device, enciphered with RC4 per direction and deflated
// once the client offers it; and the chat web service that issues chat tokens. Its frame, header and
// compression code is its own, so that a misreading in the SDK cannot agree with itself.
//
// Devices reach it through the host's socket service, which hands it the bytes of each connection.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class ChatStandIn final : public BackendService {
 public:
  static constexpr std::string_view kTokenRoute = "/api/get_chat_token";

  // One connection as the server sees it.
  class Connection {
   public:
    explicit Connection(ChatStandIn& server) : server_(server) {}
    ~Connection();
    // Bytes from the client.
    void receive(std::string_view bytes);
    // Bytes for the client; all of them, or at most `limit`.
    std::string take_output(size_t limit = SIZE_MAX);
    bool has_output() const { return !output_.empty(); }
    // The server has hung up; what it sent before may still be read.
    bool hung_up() const { return hung_up_; }
    void close_by_client();
    bool logged_in(std::string_view destination) const {
      return destinations_.count(std::string(destination)) > 0;
    }
    const std::string& player_id() const { return player_id_; }

    // Sends a frame with that header and message.
    void send_frame(const Value& header, const Value& message);
    // Bytes that do not decipher into a frame.
    void send_garbage();
    void hang_up();

   private:
    friend ChatStandIn;
    struct Streams;
    bool read_prefix(std::string_view& payload);
    void handle_frame(std::string_view payload);
    std::string seal(const Value& header, const Value& message);

    ChatStandIn& server_;
    std::string input_;
    std::string output_;
    bool first_frame_ = true;
    bool hung_up_ = false;
    bool deflate_ = false;
    std::string player_id_;
    std::string key_;
    std::set<std::string> destinations_;
    std::shared_ptr<Streams> streams_;
  };
  using ConnectionPtr = std::shared_ptr<Connection>;

  // What the server keeps, so that a long session stays flat: the latest requests, and the latest messages
  // of each session, which is all that a session's history gives.
  static constexpr size_t kKeptRequests = 1000;
  static constexpr size_t kKeptMessages = 500;

  using BackendService::BackendService;
  void install() override;

  // Any port listens unless refused; null for a refused port or a host that is not a chat host.
  ConnectionPtr accept(std::string_view host, int64_t port);

  // --- Scripting ---

  void refuse_port(int64_t port, bool refused = true);
  // Heartbeats go unanswered while set.
  bool drop_heartbeats = false;
  // The next logins are answered by this plaintext line and a hang-up.
  void reject_logins(std::string line, int times = 1);
  // Replies are kept back until `release_replies`, which sends them newest first when asked.
  void hold_replies(bool held) { hold_replies_ = held; }
  void release_replies(bool newest_first = false);
  // A push to every connection of the player that is logged in on the destination; by header method when
  // one is given.
  void push(std::string_view player_id, std::string_view destination, const Value& body,
            std::string_view method = {});
  // The player's connections: garbage, or a hang-up.
  void send_garbage(std::string_view player_id);
  void hang_up(std::string_view player_id);
  // The groups that the player's next logins carry.
  void set_groups(std::string_view player_id, const Value& groups) { groups_.set(player_id, groups); }
  // The reply to the next request of that command, in place of the usual one; a text is sent as the content
  // unchanged.
  void script_reply(std::string_view cmd, Value reply, int times = 1);

  // --- Observing ---

  // The latest requests, {player_id, destination, header, message, content, plain_prefix}, oldest first; of
  // one command when named.
  std::vector<Value> requests(std::string_view cmd = {}) const;
  // The latest messages of the session, oldest first.
  std::vector<Value> messages(std::string_view session_id) const;
  std::vector<ConnectionPtr> connections() const;
  int accepted() const { return accepted_; }

 private:
  Response issue_token(const Request& request);
  void answer(Connection& connection, const Value& header, const Value& message);
  Value reply_to(Connection& connection, const Value& header, const Value& message);
  Value login(Connection& connection, const Value& header, const Value& message);
  Value deliver(Connection& connection, const Value& header, const Value& message);
  Value ignore(Connection& connection, bool adding, const Value& data);
  Value latest_sessions(const std::string& player_id) const;
  Value mark_read(const std::string& player_id, const Value& message);
  Value group_command(Connection& connection, const std::string& cmd, const Value& message);
  Value voice_command(Connection& connection, const std::string& cmd, const Value& message);
  // A push that follows the reply of the request being answered.
  void push_after_reply(std::string player_id, std::string destination, Value body);
  std::optional<std::string> key_for(const std::string& player_id, bool v2, std::string_view token) const;

  struct Session {
    std::string id;
    std::deque<Value> messages;  // Oldest first.
  };
  Session* session(std::string_view id);
  const Session* session(std::string_view id) const;

  struct TokenRecord {
    std::string player_id;
    std::string key;
  };
  std::set<int64_t> refused_;
  std::deque<std::string> rejections_;
  bool hold_replies_ = false;
  struct Held {
    std::weak_ptr<Connection> connection;
    Value header, reply;
  };
  std::vector<Held> held_;
  std::map<std::string, std::deque<Value>, std::less<>> scripted_;
  std::map<std::string, TokenRecord, std::less<>> chat_tokens_;
  std::map<std::string, std::string, std::less<>> key_by_player_token_;
  std::vector<std::weak_ptr<Connection>> connections_;
  std::deque<Value> requests_;
  std::vector<Session> sessions_;  // In the order that their first messages came.
  Value ignored_ = map();          // player id -> {sessions, group_types}
  Value groups_ = map();           // player id -> the groups that the login reply carries
  Value live_groups_ = map();      // group id -> record, of the groups made through the server
  int64_t next_msg_id_ = 1000;
  int64_t next_group_id_ = 0;
  struct Pending {
    std::string player_id, destination;
    Value body;
  };
  std::vector<Pending> after_reply_;
  int accepted_ = 0;
};

}  // namespace vuvodez::sandbox
