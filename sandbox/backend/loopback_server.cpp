#include "sandbox/backend/loopback_server.h"

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "sandbox/backend/certificate.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr char kAddress[] = "127.0.0.1";
// A request that is never answered keeps its thread.
constexpr size_t kThreads = 32;
constexpr std::string_view kHidden = "hidden:";

// The backend wants the bytes as they came, so the headers by which httplib would unpack a body or cut a
// reply are put out of its sight.
void hide_body_headers(httplib::Request& request) {
  for (const char* name : {"Content-Type", "Content-Encoding", "Accept-Encoding"}) {
    if (!request.has_header(name)) continue;
    request.headers.emplace(concat(kHidden, name), request.get_header_value(name));
    request.headers.erase(name);
  }
  request.ranges.clear();
}

Request read_request(std::string_view scheme, const httplib::Request& request) {
  Headers headers;
  for (const auto& [name, value] : request.headers) {
    const bool is_socket_detail = name.starts_with("REMOTE_") || name.starts_with("LOCAL_");
    if (!is_socket_detail)
      headers[to_lower(name.substr(name.starts_with(kHidden) ? kHidden.size() : 0))] = value;
  }
  return {request.method, concat(scheme, "://", request.get_header_value("Host"), request.target), headers,
          request.body};
}

void write_response(Response response, httplib::Response& out) {
  const std::string type = response.headers["content-type"];
  response.headers.erase("content-type");
  response.headers.erase("content-length");
  out.status = response.status;
  out.headers.insert(response.headers.begin(), response.headers.end());
  if (!response.cut_after || *response.cut_after >= response.body.size())
    return out.set_content(response.body, type.c_str());

  out.set_content_provider(
      response.body.size(), type.c_str(),
      [head = response.body.substr(0, *response.cut_after)](size_t, size_t, httplib::DataSink& sink) {
        sink.write(head.data(), head.size());
        return false;
      });
}

// A request on its way from a connection's thread to the backend's, and back.
struct Call {
  Request request;
  std::optional<Response> response;
};

}  // namespace

struct LoopbackServer::State {
  explicit State(Backend& served) : backend(served) {}

  // On a connection's thread.
  void serve(const httplib::Request& request, httplib::Response& out) {
    const auto call = std::make_shared<Call>(Call{read_request(scheme, request)});
    std::unique_lock lock(mutex);
    arrived.push_back(call);
    changed.notify_all();
    changed.wait(lock, [&] { return is_stopping || call->response; });
    write_response(call->response.value_or(Response::failure(503)), out);
  }

  void answer(Call& call, const Response& response) {
    const std::lock_guard lock(mutex);
    call.response = response;
    changed.notify_all();
  }

  Backend& backend;
  std::string_view scheme = "http";
  std::string certificate;
  int port = 0;
  std::unique_ptr<httplib::Server> server;
  std::thread listener;

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::shared_ptr<Call>> arrived;
  bool is_stopping = false;
};

LoopbackServer::LoopbackServer(Backend& backend, const LoopbackOptions& options)
    : state_(std::make_unique<State>(backend)) {
  State& state = *state_;
  if (options.tls) {
    const Certificate certificate(options.host_names);
    state.scheme = "https";
    state.certificate = certificate.pem();
    state.server = std::make_unique<httplib::SSLServer>(certificate.x509.get(), certificate.key.get());
  } else {
    state.server = std::make_unique<httplib::Server>();
  }

  httplib::Server& server = *state.server;
  server.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
  server.set_keep_alive_max_count(1);  // An idle connection would hold up the shutdown.
  server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
    hide_body_headers(const_cast<httplib::Request&>(request));
    return httplib::Server::HandlerResponse::Unhandled;
  });
  const httplib::Server::Handler serve = [&state](const httplib::Request& request, httplib::Response& out) {
    state.serve(request, out);
  };
  server.Get(".*", serve).Post(".*", serve);

  state.port = options.port == 0 ? server.bind_to_any_port(kAddress) : options.port;
  require(options.port == 0 ? state.port > 0 : server.bind_to_port(kAddress, options.port),
          "the loopback port cannot be had");
  state.listener = std::thread([&server] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::yield();  // Until then `stop` would do nothing.
}

LoopbackServer::~LoopbackServer() {
  state_->backend.clock().cancel(this);
  {
    const std::lock_guard lock(state_->mutex);
    state_->is_stopping = true;
    state_->changed.notify_all();
  }
  state_->server->stop();
  state_->listener.join();
}

int LoopbackServer::port() const { return state_->port; }

std::string LoopbackServer::url() const { return concat(state_->scheme, "://", kAddress, ':', state_->port); }

const std::string& LoopbackServer::certificate() const { return state_->certificate; }

void LoopbackServer::pump(Seconds patience) {
  State& state = *state_;
  std::vector<std::shared_ptr<Call>> calls;
  {
    std::unique_lock lock(state.mutex);
    state.changed.wait_for(lock, patience, [&] { return !state.arrived.empty(); });
    calls.swap(state.arrived);
  }
  for (const std::shared_ptr<Call>& call : calls) {
    const Response response = state.backend.handle(call->request);
    if (response.never) continue;
    const auto answer = [&state, call, response] { state.answer(*call, response); };
    response.delay > Seconds(0) ? state.backend.clock().after(response.delay, this, answer) : answer();
  }
}

}  // namespace vuvodez::sandbox
