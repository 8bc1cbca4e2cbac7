// The gateway's QR login uuids, named "uuid-1", "uuid-2", ..., in both versions of the protocol.
#pragma once

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class UuidService final : public BackendService {
 public:
  using BackendService::BackendService;
  void install() override;

 private:
  Response validate(const Value& request) const;
  Response grant(const Value& request);
  Response authorize(const Value& request);

  // From a uuid to {status}, and once it is granted also {login_data, ext}.
  Value uuids_ = map();
};

}  // namespace vuvodez::sandbox
