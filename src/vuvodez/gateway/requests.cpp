/*
 * Builds the gateway's addresses, sends requests through the HTTP client and turns raw responses
 * into a GatewayReply. Listed APIs go through `post` or `get`, which look the name up in one
 * table; plain and logged-in paths end in `send`. A callback that depends on the session is first
 * wrapped by `scoped`, so that either the reply or the end of the scope reaches it, not both.
 */
#include "vuvodez/gateway/requests.h"

#include <memory>
#include <optional>
#include <utility>

#include "vuvodez/core/error.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/secrets.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/gateway/session_scope.h"
#include "vuvodez/libs/form_data.h"
#include "vuvodez/libs/http_client.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/runtime/config.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr int kApiVersion = 2;
// Equals no HTTP status, so a response without an integer status takes the failure path.
constexpr int kNoStatus = -1;
constexpr int kUnreadable = VUVODEZ_ERROR_CODES::HTTP_REQUEST_BODY_NIL;

using Bound = SessionScope::Bound;

struct Api {
  std::string_view name;
  bool is_signed = false;
  // An empty `span_buz` leaves the API without tracing options; an empty `reference` is sent as
  // nil.
  std::string_view span_buz = {};
  std::string_view reference = {};
  // The session scope that a request for an account takes; none for one that serves no account. The
  // owners of "bind" and "create_order" hold their callers themselves, and "queue_dropout" has no reply.
  std::optional<Bound> scope = {};
};

// Static storage matters here: `listed_api` returns a reference into this table, and `post` keeps
// it in a callback that runs after `post` has returned.
constexpr Api APIS[] = {
    {.name = "acquire", .is_signed = true, .span_buz = "login", .scope = Bound::kSignIn},
    {.name = "login",
     .is_signed = true,
     .span_buz = "login",
     .reference = "child_of",
     .scope = Bound::kSignIn},
    {.name = "scene_login", .is_signed = true, .scope = Bound::kAccount},
    {.name = "validate_uuid", .is_signed = true, .scope = Bound::kSignIn},
    {.name = "grant_uuid_access", .is_signed = true, .scope = Bound::kAccount},
    {.name = "get_server_time", .span_buz = "init", .reference = "follows_from"},
    {.name = "queue", .scope = Bound::kAccount},
    {"queue_dropout"},
    {"create_order"},
    {"bind"},
    {"query"},
    {"get_product_infos"},
    {.name = "access", .scope = Bound::kAccount},
    {"alive_servers"},
    {"get_alive_servers"},
    {"gen_uuid"},
    {"get_global_token"},
    {"global_acquire"},
    {"get_recommend_servers"},
    {"get_ip_location"},
    {"get_location"},
};

const Api& listed_api(std::string_view name) {
  for (const Api& api : APIS) {
    if (api.name == name) return api;
  }
  fail(concat("api not found: ", name));
}

Value tracing_of(const Api& api) {
  // "login" gives {span_buz "login", reference "child_of"}, "acquire" the same span with a nil
  // reference, and "query" gives nil.
  if (api.span_buz.empty()) return {};
  return map({{"span_buz", api.span_buz}, {"reference", api.reference.empty() ? Value() : api.reference}});
}

Value require_params(const Value& token = {}) {
  // A new table for each call, because `post` and `get` write their own options into it.
  return map({{"trace", true}, {"acceptable", CT_JSON}, {"headers", map({{"Mivo-Token", token}})}});
}

// HTTP 200 with code 0 gives status 200, and with code 413 it gives 413, both marked as answered.
// HTTP 500 gives 500 and is not answered, even if its body has a code. HTTP 200 without an integer
// code gives kUnreadable.
GatewayReply quarvel_response(const Value& response) {
  const int64_t http_status = response["status"].integer_or(kNoStatus);
  const Value body = response["body"].or_else(map());
  if (http_status != gateway_status::kOk) {
    return {.status = http_status, .body = body == "" ? map() : body};
  }
  const int64_t code = body["code"].integer_or(kUnreadable);
  return {.status = code == 0 ? gateway_status::kOk : code, .body = body, .answered = true};
}

// The acquire's exchange for statistics. A garbled reply that was not read as a login holds a token that
// nobody knows for one, under a name that is not its own, so its body shows only its public fields.
Value masked_exchange(const Value& options, const Value& body, const Value& response) {
  const Value shown_response = mask_secrets(table_or_empty(response));
  shown_response.set("body", public_part_of_reply(response["body"], {"code", "message", "uid", "pid",
                                                                     "platform", "with", "with_account"}));
  // The request body is masked while it is still a table; once encoded, its fields are part of a
  // single text.
  return map({{"request_params", mask_secrets(options)},
              {"request_body", json::encode(mask_secrets(body))},
              {"response_resp", shown_response}});
}

}  // namespace

// A failure passes unchanged, so the caller still sees its status: a success without the expected
// list becomes kUnreadable, while a 413 without it stays 413.
GatewayReply GatewayReply::requiring(bool is_complete) const {
  if (is_complete || !ok()) return *this;
  return {.status = kUnreadable,
          .body = map({{"code", kUnreadable}, {"message", "resp body is incomplete"}}),
          .answered = true};
}

Value GatewayRequests::product() const { return use<Config>().get_config(config_key::PRODUCT); }

std::string GatewayRequests::product_url() const {
  return concat(use<Config>().get_config("quarvel").text(), "/qv/", to_lower(product().text()));
}

// With product "ABC", the name "login" and version 2 end in "/qv/abc/v2/login". A nil version, as
// for the receipts, leaves out "/v2", and a path that brings its own slash gets no second one.
std::string GatewayRequests::quarvel_url(std::string_view api, const Value& ver) const {
  return concat(product_url(), ver.truthy() ? concat("/v", ver) : "", api.starts_with('/') ? "" : "/", api);
}

// Adds no slash of its own, so the path must start with one: "/get_players" with version 2 ends in
// "/logined/v2/get_players".
std::string GatewayRequests::quarvel_logined_url(std::string_view api, const Value& ver) const {
  return concat(product_url(), ver.truthy() ? concat("/logined/v", ver) : "", api);
}

// Registers the callback with the session scope and returns a wrapper for the reply. Both closures
// share one callback through `caller`, and whichever event comes first uses it. An empty callback
// is returned as it is, so nothing is held for it.
GatewayRequests::OnReply GatewayRequests::scoped(std::string_view operation, Bound bound, OnReply on_reply) {
  if (!on_reply) return on_reply;
  SessionScope& scope = use<SessionScope>();
  auto caller = std::make_shared<OnReply>(std::move(on_reply));
  const Value cut_off = SessionScope::cut_off_body(operation.substr(operation.starts_with('/') ? 1 : 0));
  const Callback on_cut_off = [caller, cut_off] {
    (*caller)({.status = cut_off["code"].integer_or(0), .body = cut_off, .answered = true});
  };
  // The mark is taken at sending, so that the hold belongs to the session that asked and not to a
  // later one.
  const int64_t held = scope.hold(scope.mark(), on_cut_off, {}, bound);
  return [&scope, held, caller](const GatewayReply& reply) {
    // When `release` returns false the hold has already ended, so the late reply is dropped.
    if (scope.release(held)) (*caller)(reply);
  };
}

void GatewayRequests::post(std::string_view name, const Value& body, OnReply on_reply) {
  const Api& api = listed_api(name);
  if (api.scope) on_reply = scoped(api.name, *api.scope, std::move(on_reply));
  const std::string address = quarvel_url(name, kApiVersion);
  use<Log>().debug(kGatewayTag, "post ", address, " ", body);

  const Value options = require_params();
  options.set("opentracing", tracing_of(api));
  options.set("enable_sign_headers_for_request", api.is_signed);
  // Replies are verified just for signed APIs, and then only with the remote switch on; for
  // unsigned ones the switch is not even read.
  options.set("enable_sign_headers_for_response", api.is_signed && check_if_prevent_replay_status_open());
  auto on_response = [this, &api, options, body, on_reply = std::move(on_reply)](const Value& response) {
    const GatewayReply reply = quarvel_response(response);
    use<Log>().debug(kGatewayTag, api.name, " status ", reply.status, " ", reply.body);
    if (on_reply) on_reply(reply);
    // The trace of the exchange outlives a cut-off on purpose: statistics go on after a logout.
    if (api.name == "acquire")
      use<QualityLog>().log_acquire_http_data(masked_exchange(options, body, response));
  };
  use<HttpClient>().post(address, options, CT_JSON, body, std::move(on_response));
}

void GatewayRequests::get(std::string_view name, const Value& params, OnReply on_reply,
                          const Value& options) {
  // The lookup serves as a check: an unlisted name fails before anything is sent.
  std::string address = quarvel_url(listed_api(name).name, kApiVersion);
  const std::string query = url::urlencode2(table_or_empty(params));
  if (!query.empty()) address += "?" + query;
  use<Log>().debug(kGatewayTag, "get ", address);

  const Value request_options = require_params();
  request_options.update(options);
  use<HttpClient>().get(address, request_options, [on_reply = std::move(on_reply)](const Value& response) {
    // Nil and "" both count as an empty body. It gets an error code of its own, so it has to be
    // caught before `quarvel_response` reads the reply.
    if (response["status"] == gateway_status::kOk && response["body"].or_else("") == "") {
      return on_reply(
          {.status = QUARVEL_ERROR_CODE::QUARVEL_ERROR_GET_NULL_BODY, .body = "", .answered = true});
    }
    on_reply(quarvel_response(response));
  });
}

void GatewayRequests::post_to_path(std::string_view path, const Value& body, OnReply on_reply) {
  send(quarvel_url(path, kApiVersion), require_params(), body, std::move(on_reply));
}

void GatewayRequests::post_logined(std::string_view path, const Value& body, OnReply on_reply) {
  send_as(use<Session>().USER_INFO.get("token"), path, body,
          scoped(path, Bound::kAccount, std::move(on_reply)));
}

void GatewayRequests::post_logined_as(const Value& token, std::string_view path, const Value& body,
                                      OnReply on_reply) {
  send_as(token, path, body, scoped(path, Bound::kSignIn, std::move(on_reply)));
}

void GatewayRequests::send_as(const Value& token, std::string_view path, const Value& body,
                              OnReply on_reply) {
  send(quarvel_logined_url(path, kApiVersion), require_params(token), body, std::move(on_reply));
}

// Calls `on_reply` without a check, so it must not be empty; `post` alone accepts an empty one. An
// empty body goes out as an empty table.
void GatewayRequests::send(const std::string& address, const Value& options, const Value& body,
                           OnReply on_reply) {
  use<HttpClient>().post(
      address, options, CT_JSON, body.empty() ? map() : body,
      [on_reply = std::move(on_reply)](const Value& response) { on_reply(quarvel_response(response)); });
}

bool GatewayRequests::check_if_prevent_replay_status_open() const {
  const Value record = use<ConfigCenter>().record(NAMESPACE::VUVODEZ_CORE);
  return record["config"]["enable_sign_headers_for_response"].truthy();
}

}  // namespace vuvodez
