#include "sandbox/host/channels/kes_datapkg_sdk.h"

#include "sandbox/host/channel_service.h"

namespace vuvodez::sandbox {
namespace {

constexpr std::string_view kChannel = "KES_DATA_PKG";

std::string ios_name(const std::string& code) {
  if (code == "CTCC") return "中国电信";
  if (code == "CUCC") return "中国联通";
  if (code == "CMCC") return "中国移动";
  return code;
}

}  // namespace

void KesDataPkgSdk::install() {
  Channel& channel = host_.service<ChannelService>().channel(kChannel);
  channel.on("SYNC_INIT_CONFIG", [this](const ChannelCall& call) {
    configs.push_back(call.params);
    return Value();
  });
  channel.on("SYNC_GET_CURRENT_CARRIER_NAME", [this](const ChannelCall&) {
    if (!carrier) return map();
    return map({{"carrier_name", host_.os() == Os::kIos ? ios_name(*carrier) : *carrier}});
  });
  channel.on_async("ASYNC_GET_PHONE_MASK", [this](const ChannelCall&, ChannelReply reply) {
    if (mask_failure != 0) return reply(mask_failure, map({{"error_msg", "no mask"}}));
    if (!mask) return reply(0, map());
    reply(0, map({{"mask_number", *mask}, {"protocol_name", protocol_name}, {"protocol_url", protocol_url}}));
  });
  channel.on_async("ASYNC_GET_TOKEN", [this](const ChannelCall&, ChannelReply reply) {
    if (token_failure != 0) return reply(token_failure, map({{"error_msg", "no token"}}));
    if (token_missing) return reply(0, map());
    reply(0, map({{"auth_token", "token-for-" + token_number.value_or(mask.value_or(""))}}));
  });
  channel.on_async("ASYNC_EXCHANGE_CDN_HOST", [this](const ChannelCall& call, ChannelReply reply) {
    exchanges.push_back(call.params);
    if (exchange_failure != 0) return reply(exchange_failure, map({{"error_msg", "exchange failed"}}));
    const Value hosts = map();
    for (const Value& host : call.params["cdn_host"].items())
      hosts.set(host.text(), zero_rated_prefix + host.text());
    reply(0, hosts);
  });
}

}  // namespace vuvodez::sandbox
