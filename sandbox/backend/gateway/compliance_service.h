// What the gateway asks of a player before it lets an acquire through: a passed risk challenge (status 424,
// then "/auth_code") or a signed user agreement (status 421, then "/eurl_signed"). Tests turn either on.
#pragma once

#include <string>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class ComplianceService final : public BackendService {
 public:
  // What a challenge page posts when the player has passed.
  static constexpr std::string_view kPassingChallenge = "challenge-passed";

  using BackendService::BackendService;
  void install() override;

  // The next acquire with a platform token is refused with 424 and this suggestion; its session is kept for
  // the "/auth_code" that passes the challenge.
  void challenge_next_acquire(const Value& suggestion);
  // Every acquire is refused with 421 until the account has signed.
  void require_agreement() { requires_agreement_ = true; }
  // The versions that the accounts signed, by uid.
  const Value& signatures() const { return signatures_; }

 private:
  Response exchange_challenge(const Value& request);
  Response sign(const Request& request);

  Value held_sessions_ = map();  // From platform token to the session that the challenge holds back.
  Value signatures_ = map();
  bool requires_agreement_ = false;
};

}  // namespace vuvodez::sandbox
