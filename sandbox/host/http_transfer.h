// The receiving end of one HTTP exchange in the sandbox host. It keeps the body or streams it into a file,
// and reports to the SDK in the host's dialect. A carrier (in-process, or libcurl) feeds it.
#pragma once

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sandbox/backend/backend.h"
#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

// The status of a transfer that could not connect, timed out or broke off.
inline constexpr int kBrokenTransfer = -1;

// The host's limits for downloads, as the SDK last set them.
struct TransferLimits {
  double limit_speed = -1;  // KB/s.
  Seconds limit_interval{0.2};
  size_t read_buffer_size = 64 * 1024;
  Seconds progress_interval{0};
};

class HttpTransfer {
 public:
  // `params` is the SDK's request record.
  HttpTransfer(SandboxHost& host, Reply reply, Value params, const TransferLimits& limits);

  const Value& params() const { return params_; }
  const TransferLimits& limits() const { return limits_; }
  bool is_download() const { return params_["file"].is_text(); }
  bool has_ended() const { return has_ended_; }

  // Nothing means no limit.
  std::optional<double> bytes_per_second() const;
  Seconds limit_interval() const;
  std::optional<Seconds> connect_timeout() const { return timeout("connectionTimeout"); }
  std::optional<Seconds> read_timeout() const { return timeout("dataRetrievalTimeout"); }

  // The reply is to hold the headers alone.
  void want_headers_only() { wants_headers_only_ = true; }

  // None of these does anything once the transfer has ended.
  void receive_headers(int status, Headers headers);
  void receive(std::string_view bytes);
  void complete();
  void abort(int status = kBrokenTransfer);

 private:
  std::optional<Seconds> timeout(std::string_view field) const;
  std::string file_path() const;
  void open_file();
  void report_progress();
  void post_event(const Value& event) const;
  void answer(int status);

  SandboxHost& host_;
  Reply reply_;
  Value params_;
  const TransferLimits& limits_;
  Seconds start_;
  bool wants_headers_only_ = false;
  bool has_ended_ = false;

  int status_ = 0;
  Headers headers_;
  std::string body_;
  std::ofstream file_;
  // Both count the whole file, also when this response resumes it.
  int64_t received_ = 0, total_ = 0;
  std::optional<Seconds> last_progress_;
};

}  // namespace vuvodez::sandbox
