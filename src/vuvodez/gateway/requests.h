// The gateway's request layer: its URLs, its listed APIs and the one rule by which its replies are read.
//
// A reply callback gets (status, body) exactly once. Gateway codes and HTTP statuses share one number space:
// the status is 200 for HTTP 200 with `code` 0, the reply's `code` for any other, else the HTTP status.
//
// A request for an account takes the session scope of its sending: the logged-in paths and the listed APIs
// that serve an account. When that scope ends first, its callback gets status 7000002 with the body {code,
// message "<api> cut off by logout"} at a later tick, and the late reply finds no callback.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/gateway/session_scope.h"

namespace vuvodez {

inline constexpr std::string_view kGatewayTag = "base#quarvel";

namespace gateway_status {
inline constexpr int kOk = 200;
inline constexpr int kTokenRefused = 401;
inline constexpr int kBindConflict = 403;
inline constexpr int kVendorTokenRefused = 406;
inline constexpr int kQueued = 413;
inline constexpr int kNeedsAgreement = 421;

// The account may not play: its vendor login must not be repeated automatically.
constexpr bool is_account_refused(int64_t status) {
  return status == kVendorTokenRefused || status == 407 || status == 462;
}
}  // namespace gateway_status

struct GatewayReply {
  bool ok() const { return status == gateway_status::kOk; }
  // Stricter than `ok`, which a `code` of 200 also satisfies.
  bool has_code_zero() const { return answered && body["code"] == 0; }
  // The body's `message`, or "".
  Value message() const { return body["message"].or_else(""); }
  // This reply, unless it is a success that lacks what the caller needs: that becomes an unreadable reply.
  GatewayReply requiring(bool is_complete) const;

  int64_t status = 0;
  Value body;
  // Whether the exchange itself succeeded (HTTP 200), so that the status is the gateway's own verdict.
  bool answered = false;
};

class GatewayRequests final : public Module {
 public:
  using OnReply = std::function<void(const GatewayReply&)>;
  using Module::Module;

  // Built from the current configuration at every call. The version may be nil, a number or a text.
  std::string quarvel_url(std::string_view api, const Value& ver = {}) const;
  std::string quarvel_logined_url(std::string_view api, const Value& ver = {}) const;

  // To a listed API; any other name is an Error. The login APIs are signed against replay.
  void post(std::string_view api, const Value& body, OnReply on_reply = {});
  // `options` are request options of the HTTP client, laid over the defaults.
  void get(std::string_view api, const Value& params, OnReply on_reply, const Value& options = {});
  // To a plain path that is not a listed API ("/auth_code"), unsigned and without a span.
  void post_to_path(std::string_view path, const Value& body, OnReply on_reply);
  // To a logged-in path ("/get_players"), with the current account token in the header; bound to the
  // session.
  void post_logined(std::string_view path, const Value& body, OnReply on_reply);
  // The same with another account token, such as that of a refused login; bound to the sign-in attempt.
  void post_logined_as(const Value& token, std::string_view path, const Value& body, OnReply on_reply);

  // The remote switch that has signed replies verified; read anew for every request.
  bool check_if_prevent_replay_status_open() const;

  // The configured product code, which requests carry as `game`.
  Value product() const;

 private:
  std::string product_url() const;
  OnReply scoped(std::string_view operation, SessionScope::Bound bound, OnReply on_reply);
  void send_as(const Value& token, std::string_view path, const Value& body, OnReply on_reply);
  void send(const std::string& address, const Value& options, const Value& body, OnReply on_reply);
};

}  // namespace vuvodez
