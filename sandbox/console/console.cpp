#include "sandbox/console/console.h"

#include <cmath>
#include <exception>
#include <istream>
#include <ostream>
#include <string>

#include "sandbox/host/bridge_service.h"
#include "sandbox/host/log_service.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/bridge.h"

namespace vuvodez::sandbox {
namespace {

Clock::Kind clock_for(const HostOptions& host) {
  return host.backend_url.empty() ? Clock::Kind::kVirtual : Clock::Kind::kReal;
}

// MessagePack carries infinities and NaN; JSON shows them as null.
Value printable(const Value& value) {
  if (!std::isfinite(value.number_or(0))) return {};
  if (!value.is_table()) return value;
  Value copy = value.is_list() ? list() : map();
  if (value.is_list()) {
    for (const Value& item : value.items()) copy.push(printable(item));
  } else {
    for (const auto& [key, field] : value.entries()) copy.put(key, printable(field));
  }
  return copy;
}

}  // namespace

Console::Console(const Options& options, std::ostream& output, std::ostream& errors)
    : output_(output),
      errors_(errors),
      world_(clock_for(options.host)),
      device_(world_.add_device(options.host)) {
  world_.backend().record_requests(false);
  SandboxHost& host = device_.host();
  if (options.verbose) {
    host.service<LogService>().on_line(
        [this](const LogService::Line& line) { errors_ << line.text << '\n'; });
  }
  Sdk& sdk = device_.sdk();
  if (host.os() == Os::kWindows) {
    sdk.use<Bridge>().output = [&host](const std::string& text) {
      host.service<BridgeService>().receive(text);
    };
  }
}

void Console::run(std::istream& input) {
  std::string line;
  for (int number = 1; std::getline(input, line); ++number) {
    try {
      if (!trim(line).empty()) run_line(line);
    } catch (const Error& error) {
      errors_ << "line " << number << ": " << error.what() << '\n';
    }
    settle();
    print_messages();
  }
}

void Console::run_line(std::string_view line) {
  std::string error;
  const Value request = json::decode(line, &error);
  require(request.is_map(), "not a JSON object. " + error);
  if (request.has("module")) {
    require(request.has("function") || request.has("variable"), R"(a call needs "function" or "variable")");
    device_.host().service<BridgeService>().send(request);
  } else if (request.has("event")) {
    require(request["event"].is_text(), R"("event" must be a text)");
    require(!request.has("args") || request["args"].is_table(), R"("args" must be a list)");
    device_.host().post(request["event"].text(), Values::of(request["args"]));
  } else {
    require(request.has("wait"), R"(expected "module", "event" or "wait")");
    require(request["wait"].number_or(-1) >= 0, R"("wait" must be a number of seconds)");
    wait(Seconds(request["wait"].number_or(0)));
  }
}

// A failure that leaves `tick` is reported, and the frame loop goes on, as a game's would.
void Console::wait(Seconds time) {
  const Seconds end = world_.clock().elapsed() + time;
  for (;;) {
    try {
      return world_.wait(end - world_.clock().elapsed());
    } catch (const std::exception& error) {
      errors_ << "tick failed: " << error.what() << '\n';
    }
  }
}

void Console::settle() { wait(0s); }

void Console::print_messages() {
  for (const Value& message : device_.host().service<BridgeService>().take_messages()) {
    output_ << json::encode(printable(message)).value_or("{}") << '\n';
  }
  output_.flush();
  for (const std::string& complaint : device_.host().take_complaints())
    errors_ << "host: " << complaint << '\n';
}

void Console::list_exports() {
  Catalog& catalog = device_.sdk().catalog();
  for (const std::string& module : catalog.names()) {
    try {
      for (const std::string& path : catalog.find(module)->function_paths())
        output_ << module << ' ' << path << '\n';
    } catch (const Error& error) {
      errors_ << module << " does not load: " << error.what() << '\n';
    }
  }
}

}  // namespace vuvodez::sandbox
