/*
 * Plays the network inside the process: the backend's answer is fed to an HttpTransfer through the
 * same calls a real carrier would make. send decides between a timeout, a delay and an immediate
 * start, begin hands over the headers, and deliver passes on the body, rescheduling itself while a
 * speed limit holds bytes back. The response and the transfer are shared with the scheduled
 * callbacks, which keeps both alive between steps.
 */
#include <algorithm>

#include "sandbox/host/http_carrier.h"
#include "sandbox/host/http_transfer.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr Seconds kRoundTrip = 1ms;

class InProcessCarrier final : public HttpCarrier {
 public:
  explicit InProcessCarrier(SandboxHost& host) : host_(host) {}

  void send(const Request& request, std::shared_ptr<HttpTransfer> transfer) override {
    if (host_.clock().is_virtual()) host_.clock().pass(kRoundTrip);
    if (request.host.empty()) return transfer->abort();

    // The backend handles the request at once, even when its answer is then delayed or timed out.
    const auto response = std::make_shared<Response>(host_.backend().handle(request));
    const std::optional<Seconds> patience = transfer->read_timeout();
    // A delay equal to the timeout still gets through: with 20 s of patience, 20 s is delivered
    // and 25 s is aborted at 20 s.
    if (patience && (response->never || response->delay > *patience)) {
      host_.after(*patience, [transfer] { transfer->abort(); });
    } else if (response->never) {
      return;
    } else if (response->delay > 0s) {
      host_.after(response->delay, [this, response, transfer] { begin(response, transfer); });
    } else {
      begin(response, transfer);
    }
  }

 private:
  void begin(const std::shared_ptr<Response>& response, const std::shared_ptr<HttpTransfer>& transfer) {
    Headers headers;
    // HttpTransfer looks its headers up by lower-case name.
    for (const auto& [name, value] : response->headers) headers[to_lower(name)] = value;
    // A length given by the backend is kept. Otherwise the uncut body is counted, so a cut
    // transfer still announces its full size.
    if (transfer->is_download()) headers.emplace("content-length", std::to_string(response->body.size()));
    transfer->receive_headers(response->status, std::move(headers));
    deliver(response, transfer, 0);
  }

  // Delivers the body from `offset` on: all of it, or what the speed limit allows in one interval.
  void deliver(const std::shared_ptr<Response>& response, const std::shared_ptr<HttpTransfer>& transfer,
               size_t offset) {
    const std::string_view body =
        std::string_view(response->body).substr(0, response->cut_after.value_or(std::string_view::npos));
    size_t end = body.size();
    if (const std::optional<double> rate = transfer->bytes_per_second()) {
      // At 102400 bytes per second and an interval of 0.2 s, a turn delivers 20480 bytes. The
      // minimum of one byte keeps a tiny rate from standing still forever.
      const double allowed = std::max(1.0, *rate * transfer->limit_interval().count());
      end = static_cast<size_t>(std::min<double>(end, offset + allowed));
    }
    while (offset < end && !transfer->has_ended()) {
      const size_t count = std::min(transfer->limits().read_buffer_size, end - offset);
      transfer->receive(body.substr(offset, count));
      offset += count;
    }

    // The headers or a chunk may have ended the transfer, for example when its file could not be
    // opened or written.
    if (transfer->has_ended()) return;
    if (offset < body.size()) {
      host_.after(transfer->limit_interval(),
                  [this, response, transfer, offset] { deliver(response, transfer, offset); });
    } else if (response->cut_after) {
      transfer->abort();
    } else {
      transfer->complete();
    }
  }

  SandboxHost& host_;
};

}  // namespace

std::unique_ptr<HttpCarrier> make_in_process_carrier(SandboxHost& host) {
  return std::make_unique<InProcessCarrier>(host);
}

}  // namespace vuvodez::sandbox
