// The engine's events, and the maps between player ids and the engine's voice user ids.
#include "vuvodez/chat/chat_cache.h"
#include "vuvodez/chat/voice/voice.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/vendors/agora/agora.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "v_agora#";
constexpr int kNoCode = -10000;
constexpr int kAlreadyInChannel = 17;
constexpr int kNotInChannel = 18;

std::string id_text(const Value& id) { return id.is_text() ? id.text() : to_text(id); }

// A player id that can key a map: a text or a whole number. The chat server's record may hold anything.
bool is_player_id(const Value& id) { return id.is_text() || id.integer().has_value(); }

}  // namespace

void Agora::handle_event(const Value& type, const Value& body_value) {
  namespace E = VOICE_EVENT;
  const Value body = body_value.is_map() ? body_value : map();
  const std::string name = type.text_or("");
  if (name == "EVT_JOIN_CHANNEL_SUCC") {
    replace_voice_user_id_to_player_id(body);
    joining_ = false;
    last_join_uid_ = body["uid"];
    last_join_channel_ = body["channel"];
    engine_channel_ = body["channel"];
    return raise(E::ON_JOIN_CHANNEL_SUCC, {body["channel"], body["uid"], body["voice_user_id"]});
  }
  if (name == "EVT_JOIN_CHANNEL_FAIL") {
    joining_ = false;
    return raise(E::ON_JOIN_CHANNEL_FAIL, {body["code"], body["message"]});
  }
  if (name == "EVT_REJOIN_CHANNEL_SUCC") {
    replace_voice_user_id_to_player_id(body);
    last_join_uid_ = body["uid"];
    last_join_channel_ = body["channel"];
    engine_channel_ = body["channel"];
    return raise(E::ON_REOIN_CHANNEL_SUCC, {body["channel"], body["uid"]});
  }
  if (name == "EVT_LEAVE_CHANNEL_SUCC") {
    leaving_ = false;
    const Value channel = last_join_channel_;
    last_join_channel_ = {};
    last_join_uid_ = {};
    engine_channel_ = {};
    raise(E::ON_LEAVE_CHANNEL_SUCC, {channel});
    delayed_.clear();
    return;
  }
  if (name == "EVT_LEAVE_CHANNEL_FAIL") {
    leaving_ = false;
    return raise(E::ON_LEAVE_CHANNEL_FAIL, {body["code"], body["message"]});
  }
  if (name == "EVT_ERROR") return route_error(body);
  if (name == "EVT_USER_JOINED") {
    if (!replace_voice_user_id_to_player_id(body)) return add_delay_uid_callback(E::ON_USER_JOINED, body);
    return raise(E::ON_USER_JOINED, {body["uid"]});
  }
  if (name == "EVT_USER_OFFLINE") {
    replace_voice_user_id_to_player_id(body);
    if (!last_join_channel_.is_nil() && body["uid"].has_text()) {
      // Gone from the channel: the chat cache's record of its voice users loses the user.
      const Value removes = map();
      removes.put(body["uid"], true);
      use<ChatCache>().voice_channel_user_change_update_group(last_join_channel_, removes, {});
    }
    return raise(E::ON_USER_LEAVE, {body["uid"], body["reason"]});
  }
  if (name == "EVT_USER_MUTED") {
    if (!replace_voice_user_id_to_player_id(body)) return add_delay_uid_callback(E::ON_USER_MUTED, body);
    return raise(E::ON_USER_MUTED, {body["uid"], body["muted"]});
  }
  if (name == "EVT_CONNECTION_INTERRUPT") return raise(E::ON_CONNECTION_INTERRUPT);
  if (name == "EVT_CONNECTION_BANNED") return raise(E::ON_CONNECTION_BANNED);
  if (name == "EVT_CONNECTION_LOST") return raise(E::ON_CONNECTION_LOST);
  if (name == "EVT_CONNECTION_STATE_CHANGED") {
    return raise(E::ON_CONNECTION_STATE_CHANGED, {body["state"], body["reason"], last_join_channel_});
  }
  if (name == "EVT_REQUEST_TOKEN") return raise(E::ON_REQUEST_TOKEN);
  if (name == "EVT_TOKEN_PRIVILEGE_WILL_EXPIRE")
    return raise(E::ON_TOKEN_PRIVILEGE_WILL_EXPIRE, {body["token"]});
  if (name == "EVT_AUDIO_VOLUME_INDICATION") {
    for (const Value& speaker : body["speakers"].items()) {
      if (speaker.is_map() && speaker["uid"] != "0") replace_voice_user_id_to_player_id(speaker);
    }
    return raise(E::ON_VOLUME_INDICATION, {body["speakers"], body["total_volume"]});
  }
  if (name == "EVT_AUDIO_QUALITY") {
    replace_voice_user_id_to_player_id(body);
    return raise(E::ON_AUDIO_QUALITY, {body});
  }
  if (name == "EVT_LASTMILE_QUALITY") return raise(E::ON_LASTMILE_QUALITY, {body["quality"]});
  if (name == "EVT_LASTMILE_PROBE_RESULT") return raise(E::ON_LASTMILE_PROBE_RESULT, {body});
  if (name == "EVT_LOCAL_AUDIO_STATE_CHANGED") {
    return raise(E::ON_LOCAL_AUDIO_STATE_CHANGED, {body["state"], body["error"]});
  }
  if (name == "EVT_AUDIO_DEVICE_STATE_CHANGED") {
    return raise(E::ON_AUDIO_DEVICE_STATE_CHANGED,
                 {body["device_id"], body["device_type"], body["device_state"]});
  }
  if (name == "EVT_RTC_STATS") return raise(E::ON_RTC_STATS, {body});
}

void Agora::route_error(const Value& body) {
  namespace E = VOICE_EVENT;
  const Value code = body["code"].or_if_nil(kNoCode);
  const Value message = body["message"].or_if_nil("");
  use<Log>().error(kTag, "EVT_ERROR, error_code=", code, ", error_msg=", message);
  if (joining_) {
    if (code == kNotInChannel) return;
    joining_ = false;
    if (code != kAlreadyInChannel) return raise(E::ON_JOIN_CHANNEL_FAIL, {code, message});
    use<Log>().debug(kTag, "agora already in channel");
    // The engine is in a channel of its own: the requested one is joined only when that is the one.
    const bool elsewhere = !engine_channel_.is_nil() && engine_channel_ != last_join_channel_;
    if (!elsewhere && !last_join_channel_.is_nil() && !last_join_uid_.is_nil()) {
      return raise(E::ON_JOIN_CHANNEL_SUCC, {last_join_channel_, last_join_uid_});
    }
    return raise(E::ON_JOIN_CHANNEL_FAIL,
                 {code, concat(message, " (last channel status error, call leave channel first)")});
  }
  if (leaving_) {
    leaving_ = false;
    if (code == kNotInChannel) return raise(E::ON_LEAVE_CHANNEL_SUCC, {Value()});
    return raise(E::ON_LEAVE_CHANNEL_FAIL, {code, message});
  }
  raise(E::ON_ERROR, {code, message});
  commit_error_stat(code, message);
}

void Agora::commit_error_stat(const Value& code, const Value& message) {
  const Value record = use<Voice>().stat_record();
  record.set("code", to_text(code));
  record.set("msg", to_text(message));
  record.set("result", false);
  use<Stat>().stat_bizid("error.voice.online", "0", "0", record);
}

Value Agora::voice_users_of(const Value& channel_id) const {
  return channel_id.is_nil() ? Value() : sdk().use<ChatCache>().get_group(channel_id)["voice_channel_users"];
}

void Agora::update_id_maps(const Value& channel_id, const Value& player_id, const Value& voice_user_id) {
  if (channel_id.is_nil() || (channel_id.is_text() && channel_id.text().empty())) return;
  if (player_id.is_nil() || (player_id.is_text() && player_id.text().empty()) || voice_user_id.is_nil())
    return;
  // An id of another kind has no text to be kept under.
  if (!is_player_id(channel_id) || !is_player_id(player_id) || !is_player_id(voice_user_id)) return;
  const std::string channel = id_text(channel_id);
  if (!voice_user_id_maps_[channel].is_map()) voice_user_id_maps_.set(channel, map());
  voice_user_id_maps_[channel].set(id_text(player_id), voice_user_id);
  // Looked up by text, whichever kind the engine gives the id as.
  player_id_maps_.set(id_text(voice_user_id), player_id);
}

Value Agora::get_cache_voice_user_id_with(const Value& channel_id, const Value& player_id) {
  if (!is_player_id(channel_id) || !is_player_id(player_id)) return {};
  const std::string channel = id_text(channel_id);
  // Keyed by the player id's text, whichever kind the chat server or the game gives it as.
  const std::string key = id_text(player_id);
  const Value known = voice_user_id_maps_[channel][key];
  if (!known.is_nil()) return known;
  const Value users = voice_users_of(channel_id);
  if (!users.is_list()) return {};
  if (!voice_user_id_maps_[channel].is_map()) voice_user_id_maps_.set(channel, map());
  const Value forward = voice_user_id_maps_[channel];
  Value answer;
  for (const Value& user : users.items()) {
    if (!is_player_id(user["user_id"])) continue;
    const std::string id = id_text(user["user_id"]);
    forward.set(id, user["voice_user_id"]);
    if (id == key) answer = user["voice_user_id"];
  }
  return answer;
}

Value Agora::get_cache_player_id(const Value& voice_user_id) {
  if (!is_player_id(voice_user_id)) return {};
  const std::string key = id_text(voice_user_id);
  const Value known = player_id_maps_[key];
  if (!known.is_nil() || last_join_channel_.is_nil()) return known;
  const Value users = voice_users_of(last_join_channel_);
  if (!users.is_list()) return {};
  Value answer;
  for (const Value& user : users.items()) {
    if (user["voice_user_id"].is_nil()) continue;
    const std::string id = id_text(user["voice_user_id"]);
    player_id_maps_.set(id, user["user_id"]);
    if (id == key) answer = user["user_id"];
  }
  return answer;
}

bool Agora::replace_voice_user_id_to_player_id(const Value& body) {
  if (!body.is_map() || body["voice_user_id"].is_nil() || body["uid"] != "") return true;
  const Value player_id = get_cache_player_id(body["voice_user_id"]);
  if (player_id.is_nil()) return false;
  body.set("uid", player_id);
  return true;
}

void Agora::add_delay_uid_callback(std::string_view event, const Value& body) {
  delayed_.push_back({std::string(event), body});
}

void Agora::execute_delay_uid_callbacks() {
  if (delayed_.empty()) return;
  std::vector<Held> waiting = std::move(delayed_);
  delayed_.clear();
  std::vector<Held> still;
  for (Held& held : waiting) {
    if (!replace_voice_user_id_to_player_id(held.body)) {
      still.push_back(std::move(held));
      continue;
    }
    use<Log>().debug(kTag, "delay_uid_callbacks handler_name=", held.event);
    if (held.event == VOICE_EVENT::ON_USER_MUTED) {
      raise(held.event, {held.body["uid"], held.body["muted"]});
    } else {
      raise(held.event, {held.body["uid"]});
    }
  }
  still.insert(still.end(), delayed_.begin(), delayed_.end());
  delayed_ = std::move(still);
}

}  // namespace vuvodez
