// `server_api.quarvel_ex`: the gateway's QR-login calls, which `Init::init` adds to the gateway's exports.
// Each is answered as base_api.h tells. All but the two that make a code are signed against replay.
#pragma once

#include <optional>
#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/libs/base_api.h"

namespace vuvodez {

class GatewayQrLogin final : public Module {
 public:
  using Module::Module;
  void load() override;

  // --- Version 1: the gateway hands the PC a finished login ---

  // The reply has `uuid`.
  void get_login_qrcode_http(Callback cb);
  // The reply has `status`, 1 once granted; with `extra.return_all` also `login_data` and `ext`.
  void validate_qrcode_uuid_http(const Value& uuid, const Value& extra, Callback cb);
  void grant_login_uuid_http(const Value& uuid, Callback cb);

  // --- Version 2: the gateway hands the PC the phone's platform login ---

  // The reply has `data.surl`.
  void get_login_qrcode_http_v2(Callback cb);
  // The reply has `data.status`, 0 once authorised, and `data.authorized_infos`. Every answer, a failure too,
  // has a body with `scan_type`.
  void validate_qrcode_uuid_http_v2(const Value& uuid, const Value& extra, Callback cb);
  void grant_login_uuid_http_v2(const Value& uuid, Callback cb);

  void describe(Exports& exports) override;

 private:
  void post(std::string_view operation, const Value& body, const ServerApiOptions& options,
            Callback cb) const;
  ServerApiOptions signed_options() const;

  std::optional<ServerApi> api_;
};

}  // namespace vuvodez
