// The game-adapter service: each role's mailbox, the surveys open to it, and server reservations. Mail and
// surveys need the player token, reservations the account token.
#pragma once

#include <map>
#include <set>
#include <string>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class GameAdapterService final : public BackendService {
 public:
  using BackendService::BackendService;
  void install() override;

  // Adds a mail {mail_id, title, read, claimed} to the role's box; the box's change time moves on.
  void send_mail(const std::string& player_id, const Value& mail);
  // The most mail ids that one read, claim or delete request may carry; nil for no limit.
  Value batch_size;
  // Surveys by resource id: {url, service, screen_orientation}. One that a role has submitted answers 409.
  std::map<std::string, Value, std::less<>> surveys;
  std::set<std::string> answered;

 private:
  struct Box {
    Value mails = list();
    int64_t now_ms = 0;
  };

  using BoxRoute = std::function<Response(Box&, const Value& body)>;
  void route(std::string_view path, BoxRoute handler);
  Response list_mails(const Box& box, const Value& body) const;
  Response change_mails(Box& box, const Value& body, std::string_view what);
  Response operate_all(Box& box, const Value& body);
  void touch(Box& box);

  std::map<std::string, Box, std::less<>> boxes_;
  int64_t clock_ms_ = 1700000000000;
};

}  // namespace vuvodez::sandbox
