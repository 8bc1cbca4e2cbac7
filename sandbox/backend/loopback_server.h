// Serves a backend by real HTTP or HTTPS on 127.0.0.1, on a free port unless one is given.
//
// Connections are taken on threads of the server's own, but the backend runs only inside `pump`, on the
// thread that owns it. So keep pumping while a request is open: `host.on_poll([&] { server.pump(); })`.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sandbox/backend/backend.h"

namespace vuvodez::sandbox {

struct LoopbackOptions {
  int port = 0;
  bool tls = false;
  // The names that the certificate is made for, besides 127.0.0.1 and "localhost". "*.example.com" is one.
  std::vector<std::string> host_names;
};

class LoopbackServer {
 public:
  // An Error when the port cannot be had.
  explicit LoopbackServer(Backend& backend, const LoopbackOptions& options = {});
  ~LoopbackServer();

  int port() const;
  // "http://127.0.0.1:<port>", or the same with "https".
  std::string url() const;
  // The self-signed certificate in PEM, made at start, for a client to trust. Empty without TLS.
  const std::string& certificate() const;

  // Answers the requests that have arrived, waiting at most that long for the first.
  void pump(Seconds patience = Seconds(0));

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vuvodez::sandbox
