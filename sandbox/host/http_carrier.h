// The two ways in which the sandbox host takes a request to the backend.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

class HttpTransfer;
class SandboxHost;

// What the SDK has asked the host to trust.
struct TrustStore {
  struct Pin {
    std::string host_pattern;  // A name, or "*." and a domain.
    std::string public_key;    // PEM or DER.
  };

  std::string certificates;  // PEM.
  std::vector<Pin> pins;
};

class HttpCarrier {
 public:
  virtual ~HttpCarrier() = default;

  // Feeds the transfer until it ends, which it may do at any time.
  virtual void send(const Request& request, std::shared_ptr<HttpTransfer> transfer) = 0;
  // Moves real transfers on.
  virtual void pump() {}
};

// Hands requests to the host's Backend and plays the reply back on the host's clock.
std::unique_ptr<HttpCarrier> make_in_process_carrier(SandboxHost& host);

// Sends every request by libcurl to the host's `backend_url`, which must be a loopback address. The "Host"
// header, and the name that a certificate must carry, stay those of the request.
std::unique_ptr<HttpCarrier> make_curl_carrier(SandboxHost& host, const TrustStore& trust);

}  // namespace vuvodez::sandbox
