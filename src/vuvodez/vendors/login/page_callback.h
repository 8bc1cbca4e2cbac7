// The address that the account page reaches at the end of a sign-in. Pages report it on "logindone", where
// every login that ends this way listens and takes what is its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vuvodez/core/value.h"

namespace vuvodez {

struct Settings;

struct PageCallback {
  // Nothing for an address on another host than the callback host.
  static std::optional<PageCallback> of_url(const Settings& settings, std::string_view url);

  // From a "logindone" message. Also nothing when the address names another `type`; one without is
  // everybody's.
  static std::optional<PageCallback> of_message(const Settings& settings, const Value& message,
                                                std::string_view type);

  // Nil unless it is a text.
  Value access_token() const;

  // Whether it has an access token, a nonce and a state.
  bool is_complete() const;

  // An adapter's login result of a complete address: {ptoken = the access token, platform, ext =
  // {thirdparty_type = the way the player signed in on the page}}.
  Value login_result(std::string_view platform) const;

  // The {code, msg} of an address that signs nobody in: the account site's `error`, or else a malformed
  // address. The codes default to those of SKYREL_ACCOUNT_ERROR_CODES.
  Value failure() const;
  Value failure(int site_error_code, int malformed_code) const;

  static constexpr std::string_view kMalformed = "ouath error callback url";

  Value query;
};

// A login that an adapter started and that only the account page's callback address ends. Any page on a
// listed host can post such an address, with a token of its own; it counts only while a login waits for it.
class WaitingPageLogin {
 public:
  void start() { waiting_ = true; }
  // Whether a login was waiting; afterwards none is.
  bool take() { return std::exchange(waiting_, false); }
  void cancel() { waiting_ = false; }

 private:
  bool waiting_ = false;
};

// Whether a failed login means that the account site's token is no longer good. The arguments are those of
// Vendor::login_fail.
bool is_access_token_invalid(const Value& status, const Value& last_login_params);

}  // namespace vuvodez
