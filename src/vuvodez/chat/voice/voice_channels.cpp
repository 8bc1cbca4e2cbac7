// Joining and leaving channels, their parameters, token renewal, voice records and reports.
#include "vuvodez/chat/chat_cache.h"
#include "vuvodez/chat/role_chat.h"
#include "vuvodez/chat/voice/voice.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/log/log_file.h"
#include "vuvodez/platform/host_calls.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/services/server_api/report_mailbox.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "chat#voice";
constexpr char kTimeFormat[] = "%Y-%m-%d %H:%M:%S";

// Within the limit, and never inside a character.
std::string cut_description(const std::string& desc, size_t limit) {
  // The limit counts bytes, not characters. Past this line desc is longer than limit, so desc[end]
  // below is a valid read.
  if (desc.size() <= limit) return desc;
  // Steps back while the first byte to be cut off continues a UTF-8 character. With limit 200 and
  // a three-byte character at bytes 199 to 201, end goes from 200 to 199 and the whole character
  // is dropped.
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(desc[end]) & 0xC0) == 0x80) --end;
  return desc.substr(0, end);
}

// Tells a reply that allows a token join or renewal from one that does not. Both fields must be
// present; a token alone sends the callers to their fallback.
bool has_token_and_uid(const Value& reply) {
  return reply.is_map() && !reply["token"].is_nil() && !reply["uid"].is_nil();
}

}  // namespace

// Joins in one of two ways. With an engine that supports tokens, a voice token is fetched first
// and the machine gets its join event when the answer comes; otherwise, or when the answer lacks a
// token or uid, the stored channel parameters are used for an account join.
void Voice::join_channel(const Value& channel_id, const Value& channel_info) {
  if (channel_info.is_map() && channel_info["desc"].is_text()) {
    // The shortened text is written into the caller's own map, which is also what the join and the
    // later status announcement carry.
    channel_info.set("desc", cut_description(channel_info["desc"].text(), CHANNEL_INFO_DESC_MAX_LENGTH));
  }
  if (!machine_.is(VOICE_STATES::NOT_JOIN)) {
    raise(VOICE_EVENT::ON_JOIN_CHANNEL_FAIL,
          {CHAT_ERROR_CODES::CODE_VOICE_STATE_INVALID_JOIN_FAIL, "only NOT_JOIN state can join"});
    return;
  }
  // Without an engine or an online role the call ends silently: no event is raised and the machine
  // stays in NOT_JOIN.
  if (!engine_) return;
  const Value player_id = role_id();
  if (player_id.is_nil() || (player_id.is_text() && player_id.text().empty())) return;
  load_remote_mutes();
  // Captures everything by value because it may run long after this call has returned, from the
  // token answer.
  const auto account_join = [this, channel_id, channel_info, player_id] {
    // Looked up when the join really starts, so a channel whose parameters were removed during the
    // token request is refused.
    const Value params = channel_params_.get(channel_id);
    if (!params.is_map()) {
      raise(VOICE_EVENT::ON_JOIN_CHANNEL_FAIL,
            {CHAT_ERROR_CODES::CODE_VOICE_NO_CHANNEL,
             "current channel_id is not valid\xEF\xBC\x8Cmaybe current player not in the group"});
      return;
    }
    params.set("use_account_join", true);
    // on_engine_join_succ reads channel_info back from the channel's parameters to announce it.
    params.set("channel_info", channel_info.is_nil() ? Value() : channel_info);
    machine_.add_event("join", {channel_id, player_id, params});
  };
  if (!engine_->is_support_token_join()) {
    account_join();
    return;
  }
  get_voice_token(channel_id, get_agora_token_version(),
                  [this, channel_id, channel_info, player_id, account_join](
                      const Value& ok, const Value& reply, const Value& message) {
                    if (!ok.truthy()) {
                      // On failure the second argument holds the error code. A nil code or message
                      // is replaced by a default, so the listener gets both.
                      raise(VOICE_EVENT::ON_JOIN_CHANNEL_FAIL,
                            {reply.or_if_nil(CHAT_ERROR_CODES::CODE_SERVER_ERROR_ON_GET_VOICE_TOKEN_FAIL),
                             message.or_if_nil("get voice_token fail")});
                      return;
                    }
                    if (!has_token_and_uid(reply)) {
                      use<Log>().warn(kTag, "chat server is old");
                      account_join();
                      return;
                    }
                    const Value params = channel_params_.get(channel_id);
                    // Unlike the account join, a token join goes on without stored parameters;
                    // they are only brought up to date when the channel has them.
                    if (params.is_map()) {
                      params.set("token", reply["token"]);
                      params.set("channel_info", channel_info);
                    }
                    // The order is that of VoiceEngine::join_channel: channel, player, options.
                    // The reply's uid is passed on as voice_user_id.
                    machine_.add_event("join", {channel_id, player_id,
                                                map({{"token", reply["token"]},
                                                     {"voice_user_id", reply["uid"]},
                                                     {"channel_info", channel_info}})});
                  });
}

void Voice::leave_channel(const Value& channel_id) {
  if (!machine_.is(VOICE_STATES::JOINED)) {
    raise(VOICE_EVENT::ON_LEAVE_CHANNEL_FAIL,
          {CHAT_ERROR_CODES::CODE_VOICE_STATE_INVALID_LEAVE_FAIL, "only JOINED state can leave"});
    return;
  }
  // Whether channel_id is the current channel is checked later, by the machine's LEAVE handler.
  machine_.add_event("leave", {channel_id});
}

void Voice::add_channel_param(const Value& channel_id, const Value& param) {
  // Replaces the channel's parameters as a whole and makes it count as a voice channel. Anything
  // but a map is ignored.
  if (!channel_id.is_nil() && param.is_map()) channel_params_.put(channel_id, param);
}

void Voice::remove_channel_param(const Value& channel_id) {
  // Storing nil is the removal: is_voice_channel asks for a map and so answers false from now on.
  if (!channel_id.is_nil()) channel_params_.put(channel_id, Value());
}

Value Voice::get_channel_param(const Value& channel_id) const {
  const Value params = channel_id.is_nil() ? Value() : channel_params_.get(channel_id);
  // A deep copy, so callers cannot change the stored parameters. An unknown or nil channel gives
  // an empty map, not nil.
  return params.is_map() ? deep_copy(params) : map();
}

bool Voice::is_voice_channel(const Value& channel_id) const {
  return !channel_id.is_nil() && channel_params_.get(channel_id).is_map();
}

void Voice::get_voice_token(const Value& channel_id, const Value& versions, Callback cb) {
  use<RoleChat>().get_agora_channel_token(channel_id, versions, std::move(cb));
}

bool Voice::is_support_token_join() const { return engine_ && engine_->is_support_token_join(); }

// Fetches a fresh token and hands it to the engine. It does nothing when the engine cannot refresh
// tokens or when channel_id is nil, as the current id is while no channel is joined. A failed
// request is only logged.
void Voice::renew_token(const Value& channel_id) {
  if (!engine_ || !engine_->is_support_token_refresh() || channel_id.is_nil()) return;
  get_voice_token(channel_id, get_agora_token_version(),
                  [this, channel_id](const Value& ok, const Value& reply, const Value& message) {
                    if (!ok.truthy()) {
                      use<Log>().debug(kTag, "renew voice token failed: ", reply, " ", message);
                      return;
                    }
                    // Checked again because set_voice_vendor may have taken the engine away while
                    // the request was pending.
                    if (!engine_) return;
                    if (has_token_and_uid(reply)) {
                      engine_->renew_token_with_params(map({{"token", reply["token"]}}));
                    } else if (channel_params_.get(channel_id).is_map()) {
                      // A reply without both token and uid falls back to the stored parameters, if
                      // the channel still has any.
                      engine_->renew_token_with_params(channel_params_.get(channel_id));
                    }
                  });
}

void Voice::voice_channel_info_update(const Value& channel_id, const Value& voice_channel) {
  // Only the data part is kept. A push without a table there leaves the earlier record in place.
  if (!channel_id.is_nil() && voice_channel["data"].is_table()) {
    channel_voice_infos_.put(channel_id, voice_channel["data"]);
  }
}

Value Voice::get_channel_voice_info(const Value& channel_id) const {
  return channel_id.is_nil() ? Value() : channel_voice_infos_.get(channel_id);
}

Value Voice::get_history_channel_voice_infos() const { return deep_copy(channel_voice_infos_); }

Value Voice::get_voice_group_info(const Value& group_id) const {
  return group_id.is_nil() ? Value() : sdk().use<ChatCache>().get_group(group_id);
}

// Collects what is known of the voice session and the reported player into one audio content and
// sends it through the report mailbox. A missing voice record does not stop the report; it then
// goes out without a sid.
void Voice::report(const Value& channel_id, const Value& report_type_id, const Value& report_desc,
                   const Value& player_id, const Value& extend_data, Callback cb) {
  // The report service answers later, and so does this refusal.
  if (channel_id.is_nil()) {
    use<HostCalls>().answer_later(
        std::move(cb), {false, BASE_API_COMMON_ERROR::CODE_INVALID_PARAMETER, "channel_id is nil"});
    return;
  }
  Value voice_data = channel_voice_infos_.get(channel_id);
  if (!voice_data.is_table()) {
    use<Log>().warn(kTag, "current voice_data is not valid");
    voice_data = map();
  }
  const Value extend = extend_data.is_map() ? extend_data : map();
  const int64_t now = use<ServerTime>().time();
  // These four are set after the caller's data and replace fields of the same name. Joined at 1000
  // and reported at 1300 gives a report_interval of 300.
  extend.set("join_timestamp", join_timestamp_);
  extend.set("report_interval", now - join_timestamp_);
  extend.set("join_time", local_time_text(join_timestamp_, kTimeFormat));
  extend.set("report_time", local_time_text(now, kTimeFormat));
  // Stays "0" when the player is not among the channel's voice users or has no usable id.
  Value voice_user_id = "0";
  // The chat server may list a player by a number, the game names it by its text. A voice user id of
  // another kind is no id.
  for (const Value& user : use<ChatCache>().get_group(channel_id)["voice_channel_users"].items()) {
    if (!player_id.is_nil() && to_text(user["user_id"]) == to_text(player_id)) {
      const Value id = user["voice_user_id"];
      if (id.is_text() || id.is_number()) voice_user_id = id;
      // The first match ends the search, even if its voice user id could not be used.
      break;
    }
  }
  const Value contents = list({map({{"content_type", "audio_raw"},
                                    {"audio_raw", map({{"channel_name", channel_id},
                                                       {"sid", voice_data["sid"]},
                                                       {"voice_user_id", to_text(voice_user_id)}})},
                                    {"extend_data", extend}})});
  // The scene is left empty, and the reported player takes the place of the suspect info.
  use<ReportMailbox>().report(report_type_id, report_desc, {}, map({{"player_id", player_id}}), contents,
                              std::move(cb));
}

void Voice::get_report_types(Callback cb) { use<ReportMailbox>().get_report_types(std::move(cb)); }

void Voice::report_to_platform(const Value& report_type_id, const Value& report_desc, const Value& scene,
                               const Value& suspect_info, const Value& contents, Callback cb) {
  // Passes everything on as given, so here the caller supplies the scene, suspect info and
  // contents that report() fills in itself.
  use<ReportMailbox>().report(report_type_id, report_desc, scene, suspect_info, contents, std::move(cb));
}

}  // namespace vuvodez
