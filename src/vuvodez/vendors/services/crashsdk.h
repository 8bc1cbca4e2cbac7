// `vendors.crashsdk`: drives the native crash-report SDK, and keeps the account id in its data current.
// Nothing is ever reported back.
#pragma once

#include <string_view>

#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

class CrashSdk final : public Vendor {
 public:
  explicit CrashSdk(Sdk& sdk);

  void init(const VendorOptions& opt, const Callback& cb) override;
  // Signs the account off, and stops the native SDK for the rest of the process.
  void exit() override;

  // Uploads one error log. `level` is "exception" or "error"; the hash, which groups equal errors, and
  // `extra` are optional.
  void create_custom_log(const Value& level, const Value& message, const Value& stack_trace,
                         const Value& stack_hash = {}, const Value& extra = {});
  // The same with "?" for every invalid UTF-8 sequence in the message, the trace and `extra`.
  void create_custom_log_with_checkutf8(const Value& level, const Value& message, const Value& stack_trace,
                                        const Value& stack_hash = {}, const Value& extra = {});

  // Both add a field to later reports. An Error unless key and value are texts.
  void add_header_info(const Value& key, const Value& value);
  void add_cached_info(const Value& key, const Value& value);

  void describe(Exports& exports) override;

 private:
  void update_uid(const Value& uid);
  void add_info(std::string_view command, const Value& key, const Value& value);

  Callback on_login_ = [this](const Value& user) { update_uid(user["uid"]); };
  Callback on_logout_ = [this] { update_uid(""); };
  Callback on_exit_ = [this] { exit(); };
};

}  // namespace vuvodez
