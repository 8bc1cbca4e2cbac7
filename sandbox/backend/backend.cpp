/*
 * Turns a request into a response through three layers: filters, then scripted replies, then
 * routes. A request is noted on entry, and each filter receives a function that leads one layer
 * further in. The first script that matches takes its turn before the routes are searched, and
 * whatever it passes on goes straight to them. Scripts, routes and the lookup of past requests
 * share one path test.
 */
#include "sandbox/backend/backend.h"

#include <algorithm>
#include <charconv>

#include "vuvodez/core/json.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

// A percent sign counts only with two hex digits behind it: "%41" gives "A", while "%4g" or a
// final "%4" stays as it stands.
std::string percent_decoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned byte = 0;
    const char* digits = text.data() + i + 1;
    if (text[i] == '%' && i + 2 < text.size() &&
        std::from_chars(digits, digits + 2, byte, 16).ptr == digits + 2) {
      out += static_cast<char>(byte);
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// Splits before decoding, so an encoded "&" or "=" stays inside its text. In "a=1&&b" the empty
// item is skipped and b gets "".
Value decode_items(std::string_view text) {
  Value items = map();
  for (const std::string& item : split(text, '&')) {
    const size_t equals = item.find('=');
    if (item.empty()) continue;
    items.set(percent_decoded(item.substr(0, equals)),
              equals == item.npos ? "" : percent_decoded(item.substr(equals + 1)));
  }
  return items;
}

// Takes the text before the first of the stop bytes.
std::string_view take_until(std::string_view& text, std::string_view stops) {
  const std::string_view taken = text.substr(0, text.find_first_of(stops));
  text.remove_prefix(taken.size());
  return taken;
}

// An empty route matches every path, because every text ends with it; requests("") relies on that.
bool matches(std::string_view route, std::string_view path) {
  return route.ends_with('*') ? contains_text(path, route.substr(0, route.size() - 1))
                              : path.ends_with(route);
}

}  // namespace

Request::Request(std::string given_method, std::string given_url, const Headers& given_headers,
                 std::string given_body)
    : method(std::move(given_method)), url(std::move(given_url)), body(std::move(given_body)) {
  for (const auto& [name, value] : given_headers) headers[to_lower(name)] = value;
  std::string_view rest = url;
  if (const size_t scheme = rest.find("://"); scheme < rest.find('?')) rest.remove_prefix(scheme + 3);
  host = take_until(rest, "/?#");
  if (headers.contains("host")) host = header("host");
  // A host that ends in "]" is a bracketed IPv6 address without a port, so its colons must stay;
  // "[::1]:80" is cut to "[::1]".
  if (!host.ends_with(']')) host = host.substr(0, host.rfind(':'));
  path = take_until(rest, "?#");
  if (rest.starts_with('?')) query_text = take_until(rest, "#").substr(1);
}

std::string Request::header(std::string_view name) const {
  const auto found = headers.find(to_lower(name));
  return found != headers.end() ? found->second : "";
}

Value Request::query() const { return decode_items(query_text); }
Value Request::form() const { return decode_items(body); }
Value Request::json() const { return json::decode(body); }

Response Response::json(const Value& body, int status) {
  return {status, {{"content-type", "application/json"}}, json::encode(body).value_or("")};
}

Response Response::text(std::string body, int status) {
  return {status, {{"content-type", "text/plain"}}, std::move(body)};
}

// Services are installed in the body, when the route table and the other members already exist,
// because installing adds routes.
Backend::Backend(Clock& clock) : clock_(clock) { install_services(*this); }

Backend::~Backend() = default;

Response Backend::handle(const Request& request) {
  // Recorded ahead of the filters, so requests() shows what came in and not what a filter passed
  // on.
  if (records_) requests_.push_back(request);
  return run_filters(filters_.size(), request);
}

// The count is the number of filters still to run. With A added before B, count 2 runs B, whose
// next runs A with count 1, and count 0 goes on to the scripts.
Response Backend::run_filters(size_t count, const Request& request) {
  if (count == 0) return run_scripts(request);
  return filters_[count - 1](request,
                             [this, count](const Request& inner) { return run_filters(count - 1, inner); });
}

Response Backend::run_scripts(const Request& request) {
  const auto script = std::find_if(scripts_.begin(), scripts_.end(), [&request](const Script& candidate) {
    return matches(candidate.path, request.path);
  });
  if (script == scripts_.end()) return run_route(request);
  // Copied before the erase, which destroys the script that holds it. With times 2 the first use
  // leaves 1 and the second removes the script; kAlways is never counted down.
  const Filter filter = script->filter;
  if (script->times != kAlways && --script->times <= 0) scripts_.erase(script);
  return filter(request, [this](const Request& inner) { return run_route(inner); });
}

Response Backend::run_route(const Request& request) const {
  // Only a strictly longer route takes over: for "/v2/acquire", a route of that name (11) beats
  // "/acquire" (8). The handler is a copy, so it survives a change to routes_ made while it runs.
  Handler best;
  size_t best_size = 0;
  for (const auto& [route, handler] : routes_) {
    if (route.size() <= best_size || !matches(route, request.path)) continue;
    best = handler;
    best_size = route.size();
  }
  return best ? best(request) : Response::failure(404);
}

void Backend::route(std::string_view path, Handler handler) {
  routes_[std::string(path)] = std::move(handler);
}

void Backend::add_filter(Filter filter) { filters_.push_back(std::move(filter)); }

void Backend::script(std::string_view path, Response response, int times) {
  script(
      path, [response = std::move(response)](const Request&, const Handler&) { return response; }, times);
}

void Backend::script(std::string_view path, Filter filter, int times) {
  scripts_.push_back({std::string(path), std::move(filter), times});
}

void Backend::delay(std::string_view path, Seconds by, int times) {
  const auto later = [by](const Request& request, const Handler& next) {
    Response response = next(request);
    response.delay += by;
    return response;
  };
  script(path, later, times);
}

void Backend::clear_scripts() { scripts_.clear(); }

std::vector<Request> Backend::requests(std::string_view path) const {
  std::vector<Request> found;
  std::copy_if(requests_.begin(), requests_.end(), std::back_inserter(found),
               [path](const Request& request) { return matches(path, request.path); });
  return found;
}

}  // namespace vuvodez::sandbox
