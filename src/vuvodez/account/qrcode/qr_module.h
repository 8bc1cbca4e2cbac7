// What serves one kind of QR code. Every failure is cb(false, code, message, ...).
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class QrModule : public Module {
 public:
  using Module::Module;

  // --- The device that shows the code ---

  // cb(true, the content to draw).
  virtual void get_qrcode(Callback cb) = 0;
  // Polls until the code is used, cb(true, ...), or a poll fails. A later call ends this one unanswered.
  virtual void query_status(const Value& uuid, Callback cb) = 0;
  // Stops the next poll; an answer that is on its way still counts.
  virtual void cancel_query_status() = 0;

  // --- The phone ---

  // Checks a scanned {type, uuid, product}: cb(true, uuid, kind, reply).
  virtual void scan_handler(const Value& qr_info, Callback cb) = 0;
  // Grants the login with this device's account: cb(true, reply).
  virtual void grant_qrcode(const Value& uuid, Callback cb) = 0;

  // The operations by name, as the dispatcher keeps them. A module may add `check_support_scan`, which
  // answers {is_support, fallback_type}.
  virtual Value operations();

  void describe(Exports& exports) override;
};

// The callback of a request for a new code, which answers `cb` with the reply's `data.surl`.
Callback answering_url(Callback cb);
// The callback of a scan handler's validation query, which answers `cb` in the handler's form.
Callback answering_scan(const Value& uuid, const Value& kind, Callback cb);

}  // namespace vuvodez
