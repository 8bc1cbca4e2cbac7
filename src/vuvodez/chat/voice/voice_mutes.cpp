// The player's own microphone, other players' streams, and the mutes remembered per role.
#include "vuvodez/chat/chat_cache.h"
#include "vuvodez/chat/role_chat.h"
#include "vuvodez/chat/voice/voice.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/constants.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "chat#voice";

// The chat server may give a player id as a number or as its text.
bool same_player(const Value& a, const Value& b) { return !a.is_nil() && to_text(a) == to_text(b); }

}  // namespace

void Voice::mute_local(const Value& mute, Callback cb) {
  if (!engine_) {
    if (cb) cb(false, CHAT_ERROR_CODES::CODE_VOICE_VENDOR_MISS, "voice vendor not found");
    return;
  }
  if (mute.truthy()) {
    ++mic_closings_;
    engine_->mute_local(true);
    mute_local_ = true;
    reset_chat_header();
    if (cb) cb(true);
    end_open_mic();
    announce(curr_channel_id_, voice_status_, true, curr_voice_user_id_, {});
    return;
  }
  if (curr_channel_id_.is_nil()) {
    if (cb) cb(false, CHAT_ERROR_CODES::CODE_VOICE_NO_CHANNEL, "no current voice channel");
    return;
  }
  use<RoleChat>().set_voice_channel_status(
      curr_channel_id_, voice_status_, false, curr_voice_user_id_, {},
      [this, closings = mic_closings_, cb](const Value& ok, const Value& code, const Value& message) {
        if (!ok.truthy()) {
          if (cb) cb(false, code, message);
          return;
        }
        // A closing since this opening was asked for wins over the server's consent.
        if (closings != mic_closings_) {
          if (cb) cb(false, -1, "mute_local canceled");
          return;
        }
        mute_local_ = false;
        reset_chat_header();
        if (cb) cb(true);
        open_mic_time_ = sdk().wall_time();
        send_stat("mic.user.online");
        send_stat("click.mic.online");
      });
}

void Voice::mute_local_from_server_sync(const Value& mute) {
  if (!engine_) return;
  mute_local_ = mute.truthy();
  reset_chat_header();
  engine_->mute_local(mute_local_);
}

void Voice::sync_own_mute(const Value& user) {
  // A record without the player's microphone state says nothing about it: the microphone stays as it is.
  if (!user["mute"].is_nil()) mute_local_from_server_sync(user["mute"]);
}

bool Voice::effective_remote_mute(const Value& user) const {
  return user["management_mute"].is_true() || remote_mutes_[to_text(user["user_id"])].is_true();
}

void Voice::mute_remote(const Value& player_id, const Value& mute, Callback cb) {
  if (!engine_) {
    if (cb) cb(CHAT_ERROR_CODES::CODE_VOICE_VENDOR_MISS, "vendor miss");
    return;
  }
  // A player's id is a text, or a number that stands for it; anything else has no text to be stored under.
  if (!player_id.is_text() && !player_id.is_number()) {
    if (cb) cb(CHAT_ERROR_CODES::CODE_VOICE_PARAMS_INVALID, "target_player_id miss");
    return;
  }
  if (curr_channel_id_.is_nil() || !machine_.is(VOICE_STATES::JOINED)) {
    if (cb) cb(CHAT_ERROR_CODES::CODE_VOICE_CHANNEL_STATES_INVALID, "channel states must is joined");
    return;
  }
  const bool muted = mute.truthy();
  const std::string target = to_text(player_id);
  remote_mutes_.set(target, muted ? Value(true) : Value());
  // The channel's administration may have muted that user: its mute stands whatever the player chose.
  bool managed = false;
  for (const Value& user : use<ChatCache>().get_group(curr_channel_id_)["voice_channel_users"].items()) {
    if (to_text(user["user_id"]) == target && user["management_mute"].is_true()) managed = true;
  }
  engine_->mute_remote(player_id, muted || managed, curr_channel_id_);
  remember_remote_mute(target, muted);
  send_stat("muteperson.mic.online",
            map({{"mutetype", muted}, {"target_player_id", player_id}, {"result", muted}}));
}

// The change goes into the role's stored mutes as they stand, which the join may not have read: a store that
// cannot be read now is not written over.
void Voice::remember_remote_mute(const std::string& target, bool muted) {
  const Value role = role_id();
  if (role.is_nil()) return;
  const std::optional<Value> read = stored_remote_mutes_.load();
  if (!read) return use<Log>().warn(kTag, "the remembered mutes cannot be read; this one is not remembered");
  const Value stored = read->is_map() ? *read : map();
  const Value own = stored[to_text(role)].is_map() ? stored[to_text(role)] : map();
  own.set(target, muted ? Value(true) : Value());
  stored.set(to_text(role), own);
  stored_remote_mutes_.set(stored);
  stored_remote_mutes_.save();
}

void Voice::_mute_remote_for_server_sync(const Value& player_id, const Value& mute) {
  if (engine_ && !player_id.is_nil()) engine_->mute_remote(player_id, mute.truthy(), curr_channel_id_);
}

void Voice::mute_remote_all(const Value& mute) {
  if (engine_) engine_->mute_remote_all(mute.truthy());
}

Value Voice::get_mute_remote_config_by_user() const { return deep_copy(remote_mutes_); }

void Voice::update_mute_remote_config(const Value& channel_id) {
  if (channel_id.is_nil() || !engine_) return;
  for (const auto& [player_id, muted] : remote_mutes_.entries())
    engine_->mute_remote(player_id, true, channel_id);
}

void Voice::load_remote_mutes() {
  const Value role = role_id();
  if (role.is_nil()) return;
  const Value stored = stored_remote_mutes_.get()[to_text(role)];
  remote_mutes_ = stored.is_map() ? deep_copy(stored) : map();
}

void Voice::update_voice_mute(const Value& group_id) {
  const Value role = role_id();
  if (curr_channel_id_.is_nil() || role.is_nil() || group_id.is_nil()) return;
  for (const Value& user : use<ChatCache>().get_group(group_id)["voice_channel_users"].items()) {
    if (same_player(user["user_id"], role)) {
      sync_own_mute(user);
    } else {
      _mute_remote_for_server_sync(user["user_id"], effective_remote_mute(user));
    }
  }
}

void Voice::voice_channel_user_change(const Value& channel_id, const Value& updates, const Value& removes,
                                      const Value& voice_channel) {
  if (!voice_channel.is_nil()) voice_channel_info_update(channel_id, voice_channel);
  if (curr_channel_id_.is_nil() || channel_id != curr_channel_id_) return;
  const Value role = role_id();
  if (role.is_nil()) return;
  if (removes.is_map() && removes[to_text(role)].truthy()) {
    leave_channel(channel_id);
    return;
  }
  if (updates.is_map() && !updates.empty()) {
    // A push names only what changed; the chat cache, which has taken the same changes, holds the whole
    // state.
    const Value known = map();
    for (const Value& user : use<ChatCache>().get_group(channel_id)["voice_channel_users"].items()) {
      known.set(to_text(user["user_id"]), user);
    }
    for (const auto& [player_id, update] : updates.entries()) {
      Value record = known[to_text(player_id)];
      if (!record.is_map()) record = update.is_map() ? shallow_copy(update) : map();
      if (same_player(player_id, role)) {
        sync_own_mute(record);
      } else {
        record.set("user_id", player_id);
        _mute_remote_for_server_sync(player_id, effective_remote_mute(record));
      }
    }
  }
  if (engine_) engine_->execute_delay_uid_callbacks();
}

}  // namespace vuvodez
