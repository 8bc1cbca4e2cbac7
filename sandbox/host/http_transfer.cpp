/*
 * Takes one response in pieces and turns it into events and a single final reply. The carrier
 * calls receive_headers first, then receive for each chunk, then complete or abort. A download
 * with a 2xx status opens its file on the headers, and the open file_ is what later sends bytes to
 * disk; other bodies gather in body_. These paths meet in answer, which sets has_ended_ and so
 * silences later calls.
 */
#include "sandbox/host/http_transfer.h"

#include "sandbox/host/disk.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kPartialContent = 206;
constexpr Seconds kMobileTimeout = 20s;
constexpr double kBytesPerKilobyte = 1024;

Value as_record(const Headers& headers) {
  Value record = map();
  for (const auto& [name, value] : headers) record.set(name, value);
  return record;
}

}  // namespace

// The limits are held by reference: they must outlive the transfer, and a change to them reaches
// one already running.
HttpTransfer::HttpTransfer(SandboxHost& host, Reply reply, Value params, const TransferLimits& limits)
    : host_(host),
      reply_(std::move(reply)),
      params_(std::move(params)),
      limits_(limits),
      start_(host.clock().elapsed()) {}

std::optional<double> HttpTransfer::bytes_per_second() const {
  const double shared_limit = params_["enable_limit_speed"].truthy() ? limits_.limit_speed : -1;
  // The request's own kps_limit wins over the shared one, so 0 there lifts the limit; 100 gives
  // 102400 bytes per second.
  const double limit = params_["kps_limit"].number_or(shared_limit);
  if (!is_download() || limit <= 0) return std::nullopt;
  return limit * kBytesPerKilobyte;
}

Seconds HttpTransfer::limit_interval() const {
  const double own = params_["interval_limit"].number_or(0);
  return own > 0 ? Seconds(own) : limits_.limit_interval;
}

std::optional<Seconds> HttpTransfer::timeout(std::string_view field) const {
  // The field is in milliseconds, so 1500 gives 1.5 s; zero or less counts as not set.
  if (const double ms = params_[field].number_or(0); ms > 0) return Seconds(ms / 1000);
  if (host_.os() == Os::kWindows) return std::nullopt;
  return kMobileTimeout;
}

std::string HttpTransfer::file_path() const { return host_.device().local(params_["file"].text()).string(); }

void HttpTransfer::receive_headers(int status, Headers headers) {
  if (has_ended_) return;
  status_ = status;
  headers_ = std::move(headers);
  if (!is_download() || status / 100 != 2) return;

  const Value record = as_record(headers_);
  total_ = to_number(record["content-length"]).integer_or(0);
  post_event(map({{"type", "header"}, {"ext", map({{"headers", record}})}, {"received", 0}, {"total", 0}}));
  open_file();
}

void HttpTransfer::open_file() {
  const std::filesystem::path path = file_path();
  const bool resumes = status_ == kPartialContent;
  if (resumes) {
    // A partial response's length covers only the rest: with 300 bytes on disk and a
    // content-length of 700, received_ starts at 300 and total_ becomes 1000.
    received_ = disk::size(path).value_or(0);
    total_ += received_;
    const std::string expected = concat("bytes ", received_, '-');
    const auto range = headers_.find("content-range");
    // The range must begin where the file ends, or appending would corrupt it. The dash in the
    // prefix keeps "bytes 30-" from matching "bytes 300-999". A response without the header is
    // taken as fitting.
    if (range != headers_.end() && !range->second.starts_with(expected)) return abort();
  }
  disk::make_dirs(path.parent_path());
  file_.open(path, std::ios::binary | (resumes ? std::ios::app : std::ios::trunc));
  if (!file_) abort();
}

void HttpTransfer::receive(std::string_view bytes) {
  if (has_ended_) return;
  if (!file_.is_open()) {
    body_ += bytes;
    return;
  }
  // Flushing each chunk brings a failed write to light here, before the bytes are counted.
  if (!(file_ << bytes).flush()) return abort();
  received_ += static_cast<int64_t>(bytes.size());
  report_progress();
}

void HttpTransfer::report_progress() {
  const Seconds now = host_.clock().elapsed();
  // The first chunk and the one that reaches the total are reported whatever the interval.
  if (received_ != total_ && last_progress_ && now - *last_progress_ < limits_.progress_interval) return;
  last_progress_ = now;
  const Value headers = host_.os() == Os::kAndroid ? as_record(headers_) : Value();
  post_event(map({{"type", "progress"}, {"received", received_}, {"total", total_}, {"headers", headers}}));
}

void HttpTransfer::complete() {
  if (has_ended_) return;
  if (!file_.is_open()) return answer(status_);

  file_.close();
  // The PC host leaves the checksum to the SDK.
  const Value checksum = host_.os() == Os::kWindows ? Value() : params_["checksum"];
  if (checksum.has_text() && disk::md5(file_path()) != to_lower(checksum.text())) {
    std::error_code ignored;
    // A file left here would be taken as the start of a later resume.
    std::filesystem::remove(file_path(), ignored);
    return answer(VUVODEZ_ERROR_CODES::RES_DOWNLOAD_MD5_MISMATCH);
  }
  post_event(map({{"type", "finish"}, {"received", -1}, {"total", total_}}));
  answer(status_);
}

void HttpTransfer::abort(int status) {
  if (has_ended_) return;
  // The partial file stays on disk, since its size is where a 206 response goes on.
  file_.close();
  body_.clear();
  answer(status);
}

void HttpTransfer::post_event(const Value& event) const {
  if (host_.os() == Os::kIos) {
    host_.post("HTTP_EVENT", {reply_.id(), event["received"], event["total"], event["type"], event["ext"]});
  } else {
    host_.post("HTTP_EVENT", {reply_.id(), json::encode(event), ""});
  }
}

void HttpTransfer::answer(int status) {
  // Set before replying, because the reply consumes body_ and must not be given twice.
  has_ended_ = true;
  const Value headers = as_record(headers_);
  if (host_.os() != Os::kIos || wants_headers_only_) {
    return reply_.json(map({{"status", status}, {"headers", headers}}), std::move(body_));
  }
  const auto cost = std::chrono::round<std::chrono::milliseconds>(host_.clock().elapsed() - start_);
  reply_.values({status, headers, std::move(body_), json::encode(map({{"cost", cost.count()}}))});
}

}  // namespace vuvodez::sandbox
