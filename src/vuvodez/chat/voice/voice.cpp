/*
 * Drives one voice channel through a state machine that is fed from two sides: the game's requests
 * and the engine's later reports. An engine report first updates the current channel, voice user,
 * status and join time, then becomes a machine event. The machine's entry handlers raise the
 * outcome to the game's listener and the topic bus, so the game hears of a join or leave once the
 * machine has reached its new state. A pending join cannot be cancelled at the engine here, so
 * uninit marks it and its later success leaves again. Quality and usage statistics are sent along
 * the way.
 */
#include "vuvodez/chat/voice/voice.h"

#include "vuvodez/chat/chat_cache.h"
#include "vuvodez/chat/chat_log.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/log/quality_log.h"
#include "vuvodez/log/stat.h"
#include "vuvodez/runtime/log.h"
#include "vuvodez/runtime/server_time.h"
#include "vuvodez/runtime/topics.h"
#include "vuvodez/vendors/agora/agora.h"

namespace vuvodez {
namespace {

namespace EVENT {
constexpr std::string_view INIT = "init";
constexpr std::string_view JOIN = "join";
constexpr std::string_view JOIN_SUCC = "join_succ";
constexpr std::string_view JOIN_FAIL = "join_fail";
constexpr std::string_view LEAVE = "leave";
constexpr std::string_view LEAVE_SUCC = "leave_succ";
constexpr std::string_view LEAVE_FAIL = "leave_fail";
}  // namespace EVENT

constexpr std::string_view kRejoinSucc = "rejoin_succ";

// Pairs each event with the one state it may start from. The target is not given here: the
// handlers in build_machine choose it, which lets LEAVE stay where it is.
StateMachine::Definition definition() {
  namespace S = VOICE_STATES;
  const auto event = [](std::string_view name, std::string_view from) {
    return StateMachine::Event{std::string(name), std::string(from)};
  };
  return {.initial = std::string(S::NOT_READY),
          .events = {event(EVENT::INIT, S::NOT_READY), event(EVENT::JOIN, S::NOT_JOIN),
                     event(EVENT::JOIN_SUCC, S::JOINING), event(EVENT::JOIN_FAIL, S::JOINING),
                     event(EVENT::LEAVE, S::JOINED), event(EVENT::LEAVE_SUCC, S::LEAVING),
                     event(EVENT::LEAVE_FAIL, S::LEAVING)}};
}

// Puts the cause in front of the event's arguments, so args[0] becomes values[1]. A failed join
// with {code, message} enters NOT_JOIN with {"join_fail", code, message}, and the entry handlers
// count on that order.
Values with_cause(std::string_view cause, Args args) {
  Values values{Value(cause)};
  values.append(args);
  return values;
}

}  // namespace

Voice::Voice(Sdk& sdk) : Module(sdk), machine_(sdk, definition()) { build_machine(); }

Voice::~Voice() = default;

// Registers the event handlers, which call the engine and name the next state, and then the entry
// handlers, which tell the game. Several events end in the same state, so the entry handlers tell
// them apart by the cause in values[0].
void Voice::build_machine() {
  namespace S = VOICE_STATES;
  machine_.on(EVENT::INIT, [](const std::string&, Args) { return StateMachine::sync(S::NOT_JOIN); });
  machine_.on(EVENT::JOIN, [this](const std::string&, Args args) {
    // This join is wanted, so a mark left by an earlier uninit must not make its success leave
    // again.
    join_abandoned_ = false;
    if (engine_) engine_->join_channel(args[0], args[1], args[2]);
    return StateMachine::sync(S::JOINING);
  });
  machine_.on(EVENT::JOIN_SUCC, [](const std::string&, Args args) {
    return StateMachine::sync(S::JOINED, with_cause(EVENT::JOIN_SUCC, args));
  });
  machine_.on(EVENT::JOIN_FAIL, [](const std::string&, Args args) {
    return StateMachine::sync(S::NOT_JOIN, with_cause(EVENT::JOIN_FAIL, args));
  });
  machine_.on(EVENT::LEAVE, [this](const std::string&, Args args) {
    // A leave that names another channel than the current one gives no target state and does not
    // touch the engine.
    if (args[0] != curr_channel_id_) return StateMachine::sync();
    if (engine_) engine_->leave_channel();
    return StateMachine::sync(S::LEAVING, {Value(EVENT::LEAVE)});
  });
  machine_.on(EVENT::LEAVE_SUCC, [](const std::string&, Args args) {
    return StateMachine::sync(S::NOT_JOIN, with_cause(EVENT::LEAVE_SUCC, args));
  });
  machine_.on(EVENT::LEAVE_FAIL, [](const std::string&, Args args) {
    return StateMachine::sync(S::JOINED, with_cause(EVENT::LEAVE_FAIL, args));
  });

  // A finished leave and a failed join both end here. The INIT handler passes no cause, and
  // neither branch is meant for it.
  machine_.on_enter(S::NOT_JOIN, [this](const std::string&, Args values) {
    if (values[0] == EVENT::LEAVE_SUCC) {
      reset_chat_header();
      raise(VOICE_EVENT::ON_LEAVE_CHANNEL_SUCC, {values[1]});
      end_open_mic();
    } else if (values[0] == EVENT::JOIN_FAIL) {
      reset_chat_header();
      raise(VOICE_EVENT::ON_JOIN_CHANNEL_FAIL, {values[1], values[2]});
    }
  });
  machine_.on_enter(S::JOINED, [this](const std::string&, Args values) {
    reset_chat_header();
    if (values[0] == EVENT::JOIN_SUCC) {
      // The remembered mutes are handled before the game hears of the join.
      update_mute_remote_config(values[1]);
      raise(VOICE_EVENT::ON_JOIN_CHANNEL_SUCC, {values[1], values[2]});
    } else if (values[0] == EVENT::LEAVE_FAIL) {
      raise(VOICE_EVENT::ON_LEAVE_CHANNEL_FAIL, {values[1], values[2]});
    } else if (values[0] == kRejoinSucc) {
      raise(VOICE_EVENT::ON_REOIN_CHANNEL_SUCC, {values[1], values[2]});
    }
  });
  machine_.on_state_change([this](const std::string& from, const std::string& to, Args) {
    use<Topics>().publish(topic::voice::ON_STATE_CHANGE, from, to);
  });
}

void Voice::init() {
  load_remote_mutes();
  machine_.add_event(EVENT::INIT);
}

// Ends voice according to how far it has come. A joined channel is left in the ordinary way, so
// the machine is not reset and can still take the engine's leave result. In the states without a
// channel the machine is simply reset.
void Voice::uninit() {
  const std::string& state = machine_.current();
  if (state == VOICE_STATES::JOINED) {
    machine_.add_event(EVENT::LEAVE, {curr_channel_id_});
    return;
  }
  // A pending leave ends as any leave does.
  if (state == VOICE_STATES::LEAVING) return;
  // Must be noted before the reset, after which the machine no longer shows that a join was
  // pending. on_engine_join_succ reads the mark.
  if (state == VOICE_STATES::JOINING) join_abandoned_ = true;
  machine_.reset();
}

void Voice::set_voice_vendor(VoiceEngine* engine) {
  engine_ = engine;
  if (engine_) engine_->set_listener(this);
}

std::string Voice::get_state() const { return machine_.current(); }

// Tells the game's listener first and the topic bus second. The bus name gets a prefix:
// "on_join_channel_succ" is published as "voice_on_join_channel_succ".
void Voice::raise(std::string_view event, Args args) {
  const Callback member = listener_[event].callback();
  if (member) member.apply(args);
  use<Topics>().publish_args(concat("voice_", event), args);
}

void Voice::on_voice_event(std::string_view event, Args args) {
  QualityLog& quality = use<QualityLog>();
  // Time since the last join or rejoin: joined at 1000 and interrupted at 1045 gives an stime of
  // 45.
  const auto since_join = [this] { return map({{"stime", use<ServerTime>().time() - join_timestamp_}}); };
  if (event == VOICE_EVENT::ON_JOIN_CHANNEL_SUCC) return on_engine_join_succ(args);
  if (event == VOICE_EVENT::ON_REOIN_CHANNEL_SUCC) return on_engine_rejoin_succ(args);
  if (event == VOICE_EVENT::ON_LEAVE_CHANNEL_SUCC) return on_engine_leave_succ(args);
  if (event == VOICE_EVENT::ON_CONNECTION_STATE_CHANGED) return on_engine_state_changed(args);
  if (event == VOICE_EVENT::ON_CONNECTION_INTERRUPT)
    return quality.commit_event("sdk.mivo_voice_interrupt", since_join());
  if (event == VOICE_EVENT::ON_CONNECTION_LOST)
    return quality.commit_event("sdk.mivo_voice_lost", since_join());
  if (event == VOICE_EVENT::ON_JOIN_CHANNEL_FAIL) {
    quality.commit_event("sdk.mivo_voice_join_fail", map());
    // The listener is not called here. Entering NOT_JOIN raises the failure, so the game is told
    // once and after the state has changed.
    return machine_.add_event(EVENT::JOIN_FAIL, args);
  }
  if (event == VOICE_EVENT::ON_LEAVE_CHANNEL_FAIL) return machine_.add_event(EVENT::LEAVE_FAIL, args);
  if (event == VOICE_EVENT::ON_TOKEN_PRIVILEGE_WILL_EXPIRE) {
    // The renewal is requested first, then the game is told as well.
    renew_token(curr_channel_id_);
    return raise(event, args);
  }
  // Every other event reaches the game's listener as it stands at this moment.
  const Callback member = listener_[event].callback();
  if (member) member.apply(args);
}

void Voice::on_engine_join_succ(Args args) {
  const Value channel_id = args[0], uid = args[1], voice_user_id = args[2];
  use<QualityLog>().commit_event("sdk.mivo_voice_join_succ", map());
  // Set before the abandoned check and before the machine event: the LEAVE handler compares
  // against this id, and listeners may ask for the current channel as soon as they hear of the
  // join.
  curr_channel_id_ = channel_id;
  curr_voice_user_id_ = voice_user_id;
  voice_status_ = VOICE_STATUS::JOINED;
  join_timestamp_ = use<ServerTime>().time();
  reset_chat_header();
  if (join_abandoned_) {
    // The join was given up while pending: leave the channel that the engine went into after all.
    join_abandoned_ = false;
    if (engine_) engine_->leave_channel();
    // Returning here keeps the machine, the status topic and the game from hearing of a join that
    // nobody waits for any more.
    return;
  }
  const Value channel_info = channel_params_.get(channel_id)["channel_info"];
  update_voice_mute(channel_id);
  announce(channel_id, VOICE_STATUS::JOINED, mute_local_, voice_user_id, channel_info);
  // With the cause in front, these become values[1] and values[2] of the JOINED entry handler.
  machine_.add_event(EVENT::JOIN_SUCC, {channel_id, uid});
  send_stat("voice.user.online");
}

void Voice::on_engine_rejoin_succ(Args args) {
  use<QualityLog>().commit_event("sdk.mivo_voice_rejoin_succ", map());
  // The count restarts, so later durations run from the rejoin and not from the first join.
  join_timestamp_ = use<ServerTime>().time();
  if (machine_.is(VOICE_STATES::JOINED)) return;
  // No declared event stands for a rejoin, so the machine is moved directly from whatever state it
  // is in. If it is already JOINED, the return above means that no rejoin event is raised.
  machine_.transition(machine_.current(), std::string(VOICE_STATES::JOINED), with_cause(kRejoinSucc, args));
}

void Voice::on_engine_leave_succ(Args args) {
  const Value channel_id = args[0];
  use<QualityLog>().commit_event("sdk.mivo_voice_leave",
                                 map({{"stime", use<ServerTime>().time() - join_timestamp_}}));
  // Cleared before LEAVE_SUCC, so whoever hears of the leave finds no current channel. The id of
  // the channel left travels in the event's arguments instead.
  curr_channel_id_ = {};
  curr_voice_user_id_ = {};
  voice_status_ = VOICE_STATUS::NOT_JOIN;
  reset_chat_header();
  announce(channel_id, VOICE_STATUS::NOT_JOIN, mute_local_, {}, {});
  machine_.add_event(EVENT::LEAVE_SUCC, {channel_id});
}

void Voice::on_engine_state_changed(Args args) {
  const Value reason = args[1], last_channel = args[2];
  // Renews for the channel named in the report, not for curr_channel_id_. The state change is
  // raised to the game whether or not a renewal was started.
  if (!last_channel.is_nil() && reason.integer() == Agora::CONNECTION_CHANGED_TOKEN_EXPIRED) {
    renew_token(last_channel);
  }
  raise(VOICE_EVENT::ON_CONNECTION_STATE_CHANGED, args);
}

void Voice::announce(const Value& group_id, std::string_view status, bool mute, const Value& voice_user_id,
                     const Value& channel_info) {
  if (group_id.is_nil()) return;
  use<Topics>().publish(topic::voice::VOICE_CHANNEL_STATUS_UPDATE, group_id, status, mute, voice_user_id,
                        channel_info);
}

Value Voice::role_id() const { return sdk().use<Session>().PLAYER_INFO.get("player_id"); }

// Builds a new record on each call, so callers may add to it. The role's id and name go in only
// when they are text, the name also only when Agora's setting does not forbid it. Without a
// current channel, or with a group of no known type, type is "".
Value Voice::stat_record() {
  const Value role = use<Session>().PLAYER_INFO.get();
  const Value record = map({{"is_upload_now", false}});
  if (role["player_id"].has_text()) record.set("roleId", role["player_id"]);
  if (role["player_name"].has_text() && !use<Agora>().is_forbid_upload_role_name_from_cc()) {
    record.set("roleName", role["player_name"]);
  }
  const Value type =
      curr_channel_id_.is_nil() ? Value() : use<ChatCache>().get_group(curr_channel_id_)["info"]["type"];
  record.set("type", type.or_if_nil(""));
  return record;
}

void Voice::send_stat(std::string_view bizid, const Value& extra) {
  const Value record = stat_record();
  // Applied last, so an extra field replaces a standard one of the same name.
  if (extra.is_map()) record.update(extra);
  use<Stat>().stat_bizid(bizid, "0", "0", record);
}

// Closes the open-microphone period and reports its length: opened at 500 and closed at 560 sends
// 60 as both duration and result. Zero means that no period is open, so a second call does
// nothing. open_mic_time_ must be a wall_time() reading, as it is compared with one here.
void Voice::end_open_mic() {
  if (open_mic_time_ <= 0) return;
  const int64_t now = sdk().wall_time();
  if (now > open_mic_time_) {
    send_stat("duration.user.voice.online",
              map({{"duration", now - open_mic_time_}, {"result", now - open_mic_time_}}));
  }
  // Reset even when nothing was sent, as when the clock has not moved forward.
  open_mic_time_ = 0;
}

void Voice::reset_chat_header() { use<ChatLogUtil>().resset_header(); }

}  // namespace vuvodez
