#include "sandbox/backend/gateway/compliance_service.h"

#include "sandbox/backend/accounts.h"
#include "sandbox/backend/gateway/replies.h"
#include "vuvodez/core/json.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kNeedsChallenge = 424, kNeedsAgreement = 421, kChallengeFailed = 1;
constexpr std::string_view kAcquire = "/v2/acquire";

}  // namespace

void ComplianceService::install() {
  backend_.route("/v2/auth_code",
                 [this](const Request& request) { return exchange_challenge(request.json()); });
  backend_.route("/logined/v2/eurl_signed", [this](const Request& request) { return sign(request); });
  backend_.add_filter([this](const Request& request, const Backend::Handler& next) {
    Response response = next(request);
    if (!requires_agreement_ || !request.path.ends_with(kAcquire)) return response;
    const Value session = json::decode(response.body);
    const Value uid = session["uid"];
    if (session["code"] != 0 || signatures_.has(uid.text())) return response;
    return gateway_reply(kNeedsAgreement, "agreement not signed", map({{"token", session["token"]}}));
  });
}

void ComplianceService::challenge_next_acquire(const Value& suggestion) {
  backend_.script(kAcquire, [this, suggestion](const Request& request, const Backend::Handler& next) {
    Response response = next(request);
    const Value ptoken = request.json()["ptoken"];
    if (!ptoken.has_text() || json::decode(response.body)["code"] != 0) return response;
    held_sessions_.set(ptoken.text(), json::decode(response.body));
    return gateway_reply(kNeedsChallenge, "challenge first", map({{"challengeSuggest", suggestion}}));
  });
}

Response ComplianceService::exchange_challenge(const Value& request) {
  const Value session = held_sessions_[request["ptoken"].text()];
  if (session.is_nil() || request["challengeData"] != kPassingChallenge) {
    return gateway_reply(kChallengeFailed, "challenge failed");
  }
  held_sessions_.erase(request["ptoken"].text());
  return Response::json(session);
}

Response ComplianceService::sign(const Request& request) {
  const Account* account = backend_.service<Accounts>().sender_of(request);
  if (!account) return token_refusal();
  signatures_.set(account->uid, request.json()["version"]);
  return gateway_success();
}

}  // namespace vuvodez::sandbox
