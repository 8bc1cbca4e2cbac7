// The host's HTTP client in all three dialects: requests, downloads with resume, checksums and speed limits,
// multipart and gzip bodies, stops and added certificates. It follows no redirect.
//
// A transfer that breaks answers the status -1, a stopped one DOWNLOAD_ERROR_CODES::CANCELLED. A mobile host
// gives up on a silent server after `dataRetrievalTimeout`, 20 s by default; a PC only when it is told to.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/host/http_carrier.h"
#include "sandbox/host/http_transfer.h"
#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class HttpService final : public HostService {
 public:
  using HostService::HostService;
  void install() override;
  void on_restart() override;

  // Trusts a certificate (PEM) for good, as if the device's own store held it.
  void install_root_certificate(const std::string& pem);

 private:
  void install_android();
  void install_ios();
  void install_windows();

  void start(std::string method, std::string_view url, const Value& headers, const Value& params,
             std::string body, Reply reply);
  Value stop(const Value& task_ids);
  Value add_certificate(const Value& description, std::string_view certificate);
  void update_limits(const Value& config);

  std::string root_certificates_;
  TrustStore trust_;
  TransferLimits limits_;
  std::unique_ptr<HttpCarrier> carrier_;
  std::vector<std::shared_ptr<HttpTransfer>> transfers_;
};

}  // namespace vuvodez::sandbox
