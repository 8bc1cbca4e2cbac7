// The names of span tags and their fixed values, as tracing backends know them.
#pragma once

#include <string_view>

namespace vuvodez {

class Exports;

namespace TAGS {
inline constexpr std::string_view SPAN_KIND_SERVER = "server";
inline constexpr std::string_view SPAN_KIND_CLIENT = "client";
inline constexpr std::string_view SPAN_KIND_PRODUCER = "producer";
inline constexpr std::string_view SPAN_KIND_CONSUMER = "consumer";
inline constexpr std::string_view HTTP_URL = "http.url";
inline constexpr std::string_view HTTP_STATUS = "http.status_code";
inline constexpr std::string_view HTTP_METHOD = "http.method";
inline constexpr std::string_view PEER_HOST_IPV4 = "peer.ipv4";
inline constexpr std::string_view PEER_HOST_IPV6 = "peer.ipv6";
inline constexpr std::string_view PEER_SERVICE = "peer.service";
inline constexpr std::string_view PEER_HOSTNAME = "peer.hostname";
inline constexpr std::string_view PEER_PORT = "peer.port";
inline constexpr std::string_view SAMPLING_PRIORITY = "sampling.priority";
inline constexpr std::string_view SPAN_KIND = "span.kind";
inline constexpr std::string_view COMPONENT = "component";
inline constexpr std::string_view ERROR = "error";
inline constexpr std::string_view DB_TYPE = "db.type";
inline constexpr std::string_view DB_INSTANCE = "db.instance";
inline constexpr std::string_view DB_USER = "db.user";
inline constexpr std::string_view DB_STATEMENT = "db.statement";
inline constexpr std::string_view MESSAGE_BUS_DESTINATION = "message_bus.destination";
inline constexpr std::string_view VERSION = "jaeger.version";
inline constexpr std::string_view INJECT_HTTP_HEADER = "uber-trace-id";
inline constexpr std::string_view REFERENCES = "references";
inline constexpr std::string_view CHILD_OF = "child_of";
inline constexpr std::string_view FOLLOWS_FROM = "follows_from";
}  // namespace TAGS

void describe_tracing_tags(Exports& exports);

}  // namespace vuvodez
