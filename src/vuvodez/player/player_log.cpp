/*
 * Writes the call, return and answer records of public operations under a header string that is
 * built once from the role, the account, the device and the chat server. call, returned and the
 * callback made by answering all ask writes first, so neither the header nor a record is built for
 * a level that is off. load has to run before them, since it sets the log pointer that writes
 * uses. The static helpers reduce whole profiles to three ids for logging.
 */
#include "vuvodez/player/player_log.h"

#include "vuvodez/chat/chat_server.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/log/api_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kIdMiss = "id_miss";

}  // namespace

const std::string& RoleLogHeader::header() {
  // A header built before the role or the server is known keeps those gaps until resset_header, so
  // it has to be reset when any of these values change. The returned reference is valid only until
  // then.
  if (header_) return *header_;
  Session& session = use<Session>();
  const Value role = session.PLAYER_INFO.get();
  const Value user = session.USER_INFO.get();
  const Value server = use<ChatServer>().get_curr_socket_server();
  const Value address = server["addr"];
  header_ = ApiLog::encode_header(map({
      {"player_id", role["player_id"]},
      {"acc_id", user["account"]},
      {"brand", use<Stat>().dev_info()["brand"]},
      {"socket_addr", address.has_text() ? address : Value()},
      {"socket_port", server["port"]},
  }));
  return *header_;
}

void RoleLogHeader::load() { log_ = &use<Log>(); }

// Checked before any record is built: lookups in a frame's loop stay free while the level is off.
bool RoleLogHeader::writes(std::string_view tag, std::string_view level) const {
  // HIGH is tested as info; any other level, LOW included, is tested as debug.
  return log_->passes(level == LOG_LEVEL::HIGH ? LogLevel::kInfo : LogLevel::kDebug, tag);
}

void RoleLogHeader::call(std::string_view tag, std::string_view name, std::string_view level) {
  if (writes(tag, level)) use<ApiLog>().call_api(header(), tag, name, level);
}

void RoleLogHeader::returned(std::string_view tag, std::string_view name, std::string_view level) {
  if (writes(tag, level)) use<ApiLog>().call_api_sync_return(header(), tag, name, level);
}

Callback RoleLogHeader::answering(std::string_view tag, std::string_view name, std::string_view level,
                                  Callback cb, std::function<void(Args)> after) {
  // `name` is copied because the callback may run long after this call. `tag` and `level` stay
  // views, so pass constants that outlive the callback, such as kTag.
  return Callback([this, tag, name = std::string(name), level, cb, after](Args results) {
    cb.apply(results);
    if (after) after(results);
    // Asked when the answer arrives, not when the operation began, so a change of level in between
    // takes effect.
    if (writes(tag, level))
      use<ApiLog>().call_api_async_callback(header(), tag, name, level, {},
                                            cb ? Value(cb) : Value("_cb_miss"));
  });
}

Value RoleLogHeader::simple_player_info(const Value& profile) {
  // A profile holding only player_id 7 gives {player_id: 7, account: "id_miss", server_id:
  // "id_miss"}.
  return map({{"player_id", profile["player_id"].or_if_nil(kIdMiss)},
              {"account", profile["account"].or_if_nil(kIdMiss)},
              {"server_id", profile["server_id"].or_if_nil(kIdMiss)}});
}

Value RoleLogHeader::simple_player_infos(const Value& profiles) {
  Value reduced = list();
  for (const Value& profile : profiles.items()) reduced.push(simple_player_info(profile));
  return reduced;
}

Value RoleLogHeader::simple_player_info_map(const Value& profiles) {
  Value reduced = map();
  for (const auto& [key, profile] : profiles.entries())
    reduced.set(to_text(key), simple_player_info(profile));
  return reduced;
}

void RoleLogHeader::describe(Exports& exports) {
  exports.function("header", [this] { return header(); });
  exports.function("resset_header", &RoleLogHeader::resset_header);
  exports.function("simple_player_info", &RoleLogHeader::simple_player_info);
  exports.function("simple_player_infos", &RoleLogHeader::simple_player_infos);
  exports.function("simple_player_info_map", &RoleLogHeader::simple_player_info_map);
  exports.function("simple_scene_info", [](const Value&, const Value&, const Value&) {});
}

}  // namespace vuvodez
