#include <curl/curl.h>
#include <openssl/sha.h>

#include <array>
#include <cmath>
#include <list>

#include "sandbox/base64.h"
#include "sandbox/host/http_carrier.h"
#include "sandbox/host/http_transfer.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr Seconds kPollInterval = 2ms;

template <auto kFree>
struct Free {
  template <class T>
  void operator()(T* handle) const {
    kFree(handle);
  }
};
using TextList = std::unique_ptr<curl_slist, Free<curl_slist_free_all>>;

void append(TextList& texts, const std::string& text) {
  texts.reset(curl_slist_append(texts.release(), text.c_str()));
}

// "" when the URL has no such part.
std::string url_part(const std::string& url, CURLUPart which, unsigned flags = 0) {
  const std::unique_ptr<CURLU, Free<curl_url_cleanup>> parsed(curl_url());
  char* part = nullptr;
  if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return "";
  if (curl_url_get(parsed.get(), which, &part, flags) != CURLUE_OK) return "";
  return std::unique_ptr<char, Free<curl_free>>(part).get();
}

bool is_loopback(const std::string& host) {
  const bool is_numeric = host.find_first_not_of("0123456789.") == std::string::npos;
  return host == "localhost" || host == "[::1]" || (is_numeric && host.starts_with("127."));
}

// The key as libcurl names it: by the digest of its DER form.
std::string pin_of(const std::string& key) {
  std::string der = key;
  if (key.starts_with("-----BEGIN")) {
    std::string encoded;
    for (const std::string& line : split(key, '\n')) {
      if (!line.starts_with("-----")) encoded += trim(line);
    }
    der = base64_decode(encoded).value_or("");
  }
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest;
  SHA256(reinterpret_cast<const unsigned char*>(der.data()), der.size(), digest.data());
  return "sha256//" + base64_encode(std::string(digest.begin(), digest.end()));
}

bool matches(std::string_view pattern, std::string_view host) {
  return pattern.starts_with('*') ? host.ends_with(pattern.substr(1)) : pattern == host;
}

// One request on the wire.
struct Exchange {
  static size_t on_header(char* data, size_t, size_t size, void* self) {
    static_cast<Exchange*>(self)->take_header_line(trim(std::string_view(data, size)));
    return size;
  }

  static size_t on_data(char* data, size_t, size_t size, void* self) {
    static_cast<Exchange*>(self)->transfer->receive(std::string_view(data, size));
    return size;
  }

  void take_header_line(std::string_view line) {
    if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
      received_headers[to_lower(line.substr(0, colon))] = trim(line.substr(colon + 1));
    }
    if (!line.empty()) return;
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    Headers headers = std::exchange(received_headers, {});
    if (status >= 200) transfer->receive_headers(static_cast<int>(status), std::move(headers));
  }

  template <class T>
  void set(CURLoption option, T value) {
    curl_easy_setopt(easy.get(), option, value);
  }

  std::shared_ptr<HttpTransfer> transfer;
  TextList sent_headers, connect_to;
  Headers received_headers;
  std::unique_ptr<CURL, Free<curl_easy_cleanup>> easy{curl_easy_init()};
};

class CurlCarrier final : public HttpCarrier {
 public:
  CurlCarrier(SandboxHost& host, const TrustStore& trust) : host_(host), trust_(trust) {
    const std::string& url = host.options().backend_url;
    const std::string address = url_part(url, CURLUPART_HOST);
    scheme_ = url_part(url, CURLUPART_SCHEME);
    require(is_loopback(address) && (scheme_ == "http" || scheme_ == "https"),
            "the backend must be an http or https address on loopback");
    connect_to_ = concat("::", address, ':', url_part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT));
  }

  ~CurlCarrier() override {
    for (const Exchange& exchange : exchanges_) curl_multi_remove_handle(multi_.get(), exchange.easy.get());
  }

  void send(const Request& request, std::shared_ptr<HttpTransfer> transfer) override {
    Exchange& exchange = exchanges_.emplace_back();
    exchange.transfer = std::move(transfer);
    exchange.set(CURLOPT_PRIVATE, &exchange);
    exchange.set(CURLOPT_HEADERFUNCTION, &Exchange::on_header);
    exchange.set(CURLOPT_HEADERDATA, &exchange);
    exchange.set(CURLOPT_WRITEFUNCTION, &Exchange::on_data);
    exchange.set(CURLOPT_WRITEDATA, &exchange);
    set_address(exchange, request);
    set_content(exchange, request);
    set_trust(exchange, request.host);
    set_limits(exchange);
    curl_multi_add_handle(multi_.get(), exchange.easy.get());
    keep_polling();
  }

  void pump() override {
    drop_ended();
    if (exchanges_.empty()) return;
    int count = 0;
    curl_multi_perform(multi_.get(), &count);
    while (const CURLMsg* message = curl_multi_info_read(multi_.get(), &count)) {
      char* owner = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
      HttpTransfer& transfer = *reinterpret_cast<Exchange*>(owner)->transfer;
      message->data.result == CURLE_OK ? transfer.complete() : transfer.abort();
    }
    drop_ended();
  }

 private:
  void set_address(Exchange& exchange, const Request& request) const {
    const std::string query = request.query_text.empty() ? "" : "?" + request.query_text;
    exchange.set(CURLOPT_URL, concat(scheme_, "://", request.host, request.path, query).c_str());
    exchange.set(CURLOPT_PATH_AS_IS, 1L);
    exchange.set(CURLOPT_PROXY, "");
    append(exchange.connect_to, connect_to_);
    exchange.set(CURLOPT_CONNECT_TO, exchange.connect_to.get());
  }

  static void set_content(Exchange& exchange, const Request& request) {
    for (const auto& [name, value] : request.headers) {
      const std::string line = value.empty() ? name + ";" : concat(name, ": ", value);
      if (line.find_first_of("\r\n") == std::string::npos) append(exchange.sent_headers, line);
    }
    append(exchange.sent_headers, "Expect:");
    exchange.set(CURLOPT_HTTPHEADER, exchange.sent_headers.get());
    if (request.method == "HEAD") exchange.set(CURLOPT_NOBODY, 1L);
    if (request.method != "POST") return;
    exchange.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    exchange.set(CURLOPT_COPYPOSTFIELDS, request.body.data());
  }

  void set_trust(Exchange& exchange, std::string_view host) const {
    if (std::string pem = trust_.certificates; !pem.empty()) {
      curl_blob blob{pem.data(), pem.size(), CURL_BLOB_COPY};
      exchange.set(CURLOPT_CAINFO_BLOB, &blob);
    }
    std::vector<std::string> pins;
    for (const TrustStore::Pin& pin : trust_.pins) {
      if (matches(pin.host_pattern, host)) pins.push_back(pin_of(pin.public_key));
    }
    if (!pins.empty()) exchange.set(CURLOPT_PINNEDPUBLICKEY, join(pins, ";").c_str());
  }

  static void set_limits(Exchange& exchange) {
    const HttpTransfer& transfer = *exchange.transfer;
    if (const auto timeout = transfer.connect_timeout()) {
      exchange.set(CURLOPT_CONNECTTIMEOUT_MS, std::lround(timeout->count() * 1000));
    }
    if (const auto timeout = transfer.read_timeout()) {
      exchange.set(CURLOPT_LOW_SPEED_LIMIT, 1L);
      exchange.set(CURLOPT_LOW_SPEED_TIME, std::lround(std::ceil(timeout->count())));
    }
    if (const auto rate = transfer.bytes_per_second()) {
      exchange.set(CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(std::llround(*rate)));
    }
  }

  // A frame loop on the real clock sleeps until the next scheduled work, so there must be some.
  void keep_polling() {
    if (host_.clock().is_virtual() || is_polling_ || exchanges_.empty()) return;
    is_polling_ = true;
    host_.after(kPollInterval, [this] {
      is_polling_ = false;
      pump();
      keep_polling();
    });
  }

  void drop_ended() {
    exchanges_.remove_if([this](const Exchange& exchange) {
      if (!exchange.transfer->has_ended()) return false;
      curl_multi_remove_handle(multi_.get(), exchange.easy.get());
      return true;
    });
  }

  SandboxHost& host_;
  const TrustStore& trust_;
  std::string scheme_, connect_to_;
  bool is_polling_ = false;
  std::unique_ptr<CURLM, Free<curl_multi_cleanup>> multi_{curl_multi_init()};
  std::list<Exchange> exchanges_;
};

}  // namespace

std::unique_ptr<HttpCarrier> make_curl_carrier(SandboxHost& host, const TrustStore& trust) {
  return std::make_unique<CurlCarrier>(host, trust);
}

}  // namespace vuvodez::sandbox
