// A stand-in for every backend service: one function from request to response. Its services (see
// services.cpp) keep the least state that makes the flows real, and never call the library's signing or
// framing code.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "sandbox/clock.h"
#include "sandbox/service_set.h"
#include "vuvodez/core/value.h"

namespace vuvodez::sandbox {

// By lower-case name.
using Headers = std::map<std::string, std::string, std::less<>>;

struct Request {
  // Splits the URL; header names are folded.
  Request(std::string method, std::string url, const Headers& headers = {}, std::string body = {});

  // "" when it is absent.
  std::string header(std::string_view name) const;
  // The query, and a URL-encoded body, as maps of decoded texts.
  Value query() const;
  Value form() const;
  // The body, decoded; nil when it is not JSON.
  Value json() const;

  std::string method;
  std::string url;
  std::string host;  // The "Host" header when there is one, else from the URL; without a port.
  std::string path;
  std::string query_text;
  Headers headers;
  std::string body;
};

struct Response {
  static Response json(const Value& body, int status = 200);
  static Response text(std::string body, int status = 200);
  static Response failure(int status) { return text("", status); }

  int status = 200;
  Headers headers;
  std::string body;

  Seconds delay{0};                 // The reply comes this much later.
  bool never = false;               // No reply comes at all.
  std::optional<size_t> cut_after;  // The connection breaks after so many bytes of the body.
};

class Backend;

// Adds a record to what a service keeps of them, oldest first, dropping the oldest beyond `limit`, so that a
// long session stays flat.
template <class T>
void keep_latest(std::deque<T>& kept, std::type_identity_t<T> record, size_t limit) {
  if (kept.size() >= limit) kept.pop_front();
  kept.push_back(std::move(record));
}

// One service of the backend.
class BackendService {
 public:
  explicit BackendService(Backend& backend) : backend_(backend) {}
  virtual ~BackendService() = default;

  // Adds the service's routes.
  virtual void install() = 0;

 protected:
  Backend& backend_;
};

// A route is named by the end of a path ("/v2/acquire"), so it serves every host name and splice rule; one
// that ends in "*" ("/files/*") is matched anywhere in the path. The longest match wins; no match is a 404.
class Backend {
 public:
  using Handler = std::function<Response(const Request&)>;
  // Stands in front of the routes: it may answer itself, or change what goes into and comes out of `next`.
  using Filter = std::function<Response(const Request&, const Handler& next)>;

  static constexpr int kAlways = -1;

  explicit Backend(Clock& clock);
  ~Backend();

  Response handle(const Request& request);

  Clock& clock() const { return clock_; }
  template <class T>
  T& service() {
    return services_.get<T>(*this);
  }

  // A later route of the same name replaces the earlier one.
  void route(std::string_view path, Handler handler);
  // For what all routes share, such as signatures. Filters see scripted replies too; the last added is
  // outermost.
  void add_filter(Filter filter);

  // --- Scripting: each serves the route's next `times` requests, after the scripts that came before it ---

  void script(std::string_view path, Response response, int times = 1);
  void script(std::string_view path, Filter filter, int times = 1);
  // The route's own reply, later.
  void delay(std::string_view path, Seconds by, int times = 1);
  void clear_scripts();

  // --- Observing ---

  // The requests so far whose path matches; all of them for "".
  std::vector<Request> requests(std::string_view path = {}) const;
  void forget_requests() { requests_.clear(); }
  void record_requests(bool is_on) { records_ = is_on; }

 private:
  struct Script {
    std::string path;
    Filter filter;
    int times;
  };

  Response run_filters(size_t count, const Request& request);
  Response run_scripts(const Request& request);
  Response run_route(const Request& request) const;

  Clock& clock_;
  std::map<std::string, Handler, std::less<>> routes_;
  std::vector<Filter> filters_;
  std::vector<Script> scripts_;
  std::vector<Request> requests_;
  bool records_ = true;
  ServiceSet<BackendService> services_;
};

// Installs every service of a new backend.
void install_services(Backend& backend);

}  // namespace vuvodez::sandbox
