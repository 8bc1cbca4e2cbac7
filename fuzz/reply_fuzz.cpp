// Replies to the SDK's requests: the first line is the JSON record of the headers, the rest the body. As the
// first byte chooses beside the OS, the decoder and the signature check take them alone, or they arrive from
// the transport, where they are checked and unpacked, for one route's reader: the secured post, the
// configuration centre, the server lists, orders or the account centre's envelope.
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "sandbox/backend/backend.h"
#include "vuvodez/account/user_center/user_center.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/json.h"
#include "vuvodez/gateway/config_center.h"
#include "vuvodez/gateway/gateway.h"
#include "vuvodez/gateway/server_lists.h"
#include "vuvodez/libs/header.h"
#include "vuvodez/libs/reply_decoder.h"
#include "vuvodez/libs/security_adapter.h"

namespace vuvodez {
namespace {

std::optional<sandbox::Response>& next_reply() {
  static std::optional<sandbox::Response> reply;
  return reply;
}

void serve_fuzzed_replies() {
  static const bool kServing = [] {
    fuzz::world().backend().add_filter(
        [](const sandbox::Request& request, const sandbox::Backend::Handler& next) {
          return next_reply() ? *next_reply() : next(request);
        });
    return true;
  }();
  (void)kServing;
}

// The decoder and the signature check alone.
void check(Sdk& sdk, const Value& headers, const std::string& body) {
  ReplyDecoder& decoder = sdk.use<ReplyDecoder>();
  decoder.decrypt_body(body, "player-token");
  const Value info = map({{"status", 200}, {"headers", headers}});
  decoder.decode_by_content_type(map({{"acceptable", "application/json"}}), info, body,
                                 "https://a.example.com/x", "player-token");
  const Header request_headers = Header::New(sdk, map({{"X-Nonce", "n1"}}));
  sdk.use<SecurityAdapter>().verify_response_for_prevent_modify(request_headers, "https://a.example.com/x",
                                                                Header::New(sdk, headers), body, 200);
}

// The requests whose replies a route's reader takes.
void request(Sdk& sdk, size_t route) {
  const Callback ignored([] {});
  const std::function<void()> routes[] = {
      [&] {
        sdk.use<SecurityAdapter>().http_post_adapter_security(
            "https://a.example.com/v2/acquire", map({{"acceptable", "application/json"}}), "application/json",
            map({{"a", 1}}), [](const Value&) {});
      },
      [&] {
        sdk.use<ConfigCenter>().get_configs_from_server({"vuvodez_biz", "usercenter_cn"}, ignored);
      },
      [&] { sdk.use<ServerLists>().alive_servers(list({"a"}), ignored); },
      [&] {
        try {
          sdk.use<Gateway>().create_order_base("1", 600, "KESGAMES", map(), ignored);
        } catch (const Error&) {  // Without a login the gateway refuses an order at once.
        }
      },
      [&] { sdk.use<UserCenter>().request_system_config(ignored); },
  };
  routes[route]();
}

// The decoder alone, then each route.
constexpr size_t kRoutes = 6;

}  // namespace
}  // namespace vuvodez

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvodez;
  const fuzz::Input input = fuzz::split(data, size);
  const size_t line_end = std::min(input.rest.find('\n'), input.rest.size());
  const Value headers = json::decode(input.rest.substr(0, line_end));
  const std::string body(input.rest.substr(std::min(line_end + 1, input.rest.size())));
  const Value header_record = headers.is_table() ? headers : map();
  sandbox::Device& device = fuzz::device(input.os);
  Sdk& sdk = device.sdk();
  const size_t route = input.variant % kRoutes;
  if (route == 0) {
    check(sdk, header_record, body);
    fuzz::settle(device, Seconds(0));
    return 0;
  }

  serve_fuzzed_replies();
  sandbox::Response reply = sandbox::Response::text(body);
  for (const auto& [name, value] : header_record.entries()) {
    if (name.is_text() && value.is_text()) reply.headers[name.text()] = value.text();
  }
  next_reply() = reply;
  request(sdk, route - 1);
  fuzz::settle(device, fuzz::kReplyTime);
  next_reply().reset();
  return 0;
}
