// The gateway's own QR-code login. A screen without a login shows a uuid and polls; a phone that is logged
// in scans it and grants its account. Every failure is cb(false, code, message). A poll is a sign-in attempt
// of the session scope: a logout cuts it off, and its caller hears (false, 7000002, "qrcode login cut off by
// logout") at a later tick; a cancelled poll ends silently. Neither hears of, nor takes over, a grant that
// comes afterwards.
#pragma once

#include <cstdint>
#include <vector>

#include "vuvodez/core/hookable.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class UuidLogin final : public Module {
 public:
  explicit UuidLogin(Sdk& sdk);

  // --- The screen ---

  // cb(true, the text to show as a QR code). Its uuid becomes the current one.
  void get_login_qrcode(Callback cb);
  // Polls the current uuid until it is granted and takes the session over: cb(true, account token,
  // login_data). Without a current uuid, or once cancelled, it ends unanswered.
  void query_qrcode_login_status(Callback cb);
  Hookable<void()> cancel_query_qrcode_login;

  // --- The phone ---

  // (cb): opens the camera, for a verified adult only where real names are checked. cb(true, uuid, type,
  // reply).
  Hookable<void(Callback)> qrcode_scan;
  // cb(true, reply).
  void validate_qrcode_uuid(const Value& uuid, const Value& extra_params, Callback cb);
  // (uuid, cb): cb(true).
  Hookable<void(const Value&, Callback)> grant_login_uuid;

  void describe(Exports& exports) override;

 private:
  struct Poll;

  void poll(const Poll& chain);
  bool ends(const Poll& chain);
  void end(const Poll& chain);
  void take_over_session(const Value& reply, const Callback& cb);
  void forget_uuid() { uuid_ = {}; }
  void cancel();
  void scan(Callback cb);
  void on_scanned(const Value& content, const Callback& cb);
  void on_scan_failed(const Value& code, const Value& message, const Callback& cb);
  void grant(const Value& uuid, Callback cb);

  Value uuid_;
  std::vector<int64_t> polls_;  // The callers of the polls, held in the session scope.
};

// The bodies of "gen_uuid", "validate_uuid" and "grant_uuid_access".
Value new_uuid_request(Sdk& sdk);
Value uuid_query(const Value& uuid, const Value& extra);
Value uuid_grant(Sdk& sdk, const Value& uuid);
// The session that a granted "validate_uuid" reply makes.
Value scanned_session(const Value& product, const Value& reply);

}  // namespace vuvodez
