// The gateway's game-server login, in both its forms, and the queue of a full server.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class LoginService final : public BackendService {
 public:
  using BackendService::BackendService;
  void install() override;

  // The next login is queued: its reply and its polls report these counts, and the poll after them admits it.
  void queue_next_login(std::deque<int> counts) { next_queue_ = std::move(counts); }

  // The secret that the game server holds for a game token; empty for an unknown one.
  std::string secret_of(std::string_view game_token) const;

 private:
  struct Waiting {
    std::deque<int> counts;
    Value admission;
  };

  Response login(const Value& request);
  Response poll(const std::string& ticket, const Value& session = {});
  Value session_of(const Value& request);

  std::deque<int> next_queue_;
  std::map<std::string, Waiting> waiting_;
  std::map<std::string, std::string, std::less<>> secrets_;
};

}  // namespace vuvodez::sandbox
