#include "sandbox/backend/home/skyrel_accounts.h"

#include "sandbox/backend/account/center_reply.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {

void SkyrelAccounts::install() {
  route_center_api(backend_, kTicketLogin, [this](const Value& data, const Value&) {
    const auto owner = ticket_owners_.find(data["serviceTicket"].text());
    if (owner == ticket_owners_.end()) return center_refusal(kTicketInvalid, "service ticket invalid");
    const Value record = new_token(owner->second);
    record.set("uid", owner->second);
    record.set("accountId", owner->second);
    record.set("serviceTicket", data["serviceTicket"]);
    return center_success(record);
  });
  route_center_api(backend_, kRefresh, [this](const Value& data, const Value&) {
    const auto owner = token_owners_.find(data["token"].text());
    if (owner == token_owners_.end()) return center_refusal(kTokenInvalid, "token invalid");
    const std::string uid = owner->second;
    token_owners_.erase(owner);
    return center_success(new_token(uid));
  });
}

Value SkyrelAccounts::new_token(const std::string& uid) {
  std::string token = concat("sk-token-", ++issued_);
  token_owners_[token] = uid;
  const double expiry = (backend_.clock().wall_time() + token_lifetime).count();
  return map({{"skyrelToken", token}, {"skyrelTokenTimeout", static_cast<int64_t>(expiry * 1000)}});
}

Value SkyrelAccounts::sign_up(const std::string& uid, const std::string& login_type, const std::string& os) {
  const std::string ticket = concat("sk-ticket-", ++issued_);
  ticket_owners_[ticket] = uid;
  const Value record = new_token(uid);
  record.update(map({{"uid", uid},
                     {"accountId", uid},
                     {"accountOs", os},
                     {"loginType", login_type},
                     {"serviceTicket", ticket}}));
  return record;
}

std::string SkyrelAccounts::owner_of(const std::string& token) const {
  const auto found = token_owners_.find(token);
  return found == token_owners_.end() ? "" : found->second;
}

}  // namespace vuvodez::sandbox
