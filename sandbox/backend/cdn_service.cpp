/*
 * Builds one gateway document in memory and serves it as JSON from a single route. The document is
 * made at install time from one template per area, and the route reads it anew for each request,
 * so a later change to it shows in the next reply.
 */
#include "sandbox/backend/cdn_service.h"

#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

constexpr int kChatPort = 7100;

Value sample_entry(std::string_view area, bool is_default) {
  const auto host = [area](std::string_view service) { return concat(service, '-', area, ".example.com"); };
  const auto url = [&host](std::string_view service) { return "https://" + host(service); };
  return map({
      {"area", area},
      {"region", to_upper(area)},
      {"default", is_default},
      {"pf_chat", map({{"host", host("chat")}, {"ports", list({kChatPort, kChatPort + 1, kChatPort + 2})}})},
      {"config_center", url("config")},
      {"account_center", url("account")},
      {"edge_center", url("edge")},
      {"skyrel_center", url("skyrel")},
      {"payment_center", url("payment")},
      {"render_center",
       map({{"payment", url("render") + "/payment"}, {"game_notice", url("render") + "/notice"}})},
      {"shop_center", url("shop")},
      {"paysdk_api_url_a", url("paysdk") + "/android"},
      {"paysdk_api_url_i", url("paysdk") + "/ios"},
      {"paysdk_log_url", url("paysdk") + "/log"},
      {"paysdk_locale", "en"},
      {"helvix", url("help")},
      {"domain_whitelist", list({"." + host("pages")})},
      {"ext", map({{"skyrel_info", map({{"brand", "zindra"}, {"node", area}})}})},
  });
}

}  // namespace

void CdnService::install() {
  document_ = map({{"quarvel-config", list({sample_entry("hk", true), sample_entry("sg", false)})}});
  backend_.route(kRoute, [this](const Request&) { return Response::json(document_); });
}

// Searches in document order, so the first entry of an area wins; an unknown area gives nil.
Value CdnService::entry(std::string_view area) const {
  for (const Value& entry : document_["quarvel-config"].items()) {
    if (entry["area"] == area) return entry;
  }
  return {};
}

}  // namespace vuvodez::sandbox
