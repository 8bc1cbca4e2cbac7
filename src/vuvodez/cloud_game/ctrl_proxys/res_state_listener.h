// The download controllers through which cloud play watches and throttles a game's own download: over one of
// the SDK's multi-file download models, or over three functions that the game supplies. An operation that a
// controller lacks does nothing and answers nothing; callers ask `has_state_listener` for the one optional.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace CONTROLLER_PARAMS {
inline constexpr std::string_view MODEL_TYPE = "model_type";
inline constexpr std::string_view MODEL_NAME = "model_name";
inline constexpr std::string_view TASK_TAG_NAME = "task_tag";
}  // namespace CONTROLLER_PARAMS

namespace CONTROLLER_LISTENER_NAMES {
inline constexpr std::string_view LISTENER_SET_DOWNLOAD_SPEED = "set_download_speed_listener";
inline constexpr std::string_view LISTENER_GET_CUR_DOWNLOAD_SPEED = "get_cur_download_speed_listener";
inline constexpr std::string_view LISTENER_GET_CUR_DOWNLOAD_PROGRESS = "get_cur_download_progress_listener";
}  // namespace CONTROLLER_LISTENER_NAMES

// The controller progress record ("PROGRESS_INFO_KEY" on the bridge).
namespace CTRL_PROGRESS_INFO_KEY {
inline constexpr std::string_view PERCENT = "download_progress";
inline constexpr std::string_view RECV_BYTES = "recv_bytes";
inline constexpr std::string_view TOTAL_BYTES = "total_bytes";
inline constexpr std::string_view DOWNLOAD_STATE = "state";
inline constexpr std::string_view SPEED = "speed";
}  // namespace CTRL_PROGRESS_INFO_KEY

namespace DOWNLOAD_CTRL_TYPES {
inline constexpr std::string_view SDK_RES_MODEL = "sdk_res_model";
inline constexpr std::string_view GAME_LISTENERS = "game_listeners";
}  // namespace DOWNLOAD_CTRL_TYPES

class ResStateListener : public Module {
 public:
  using Module::Module;

  virtual void set_download_speed_limit(const Value& speed) {}
  // cb({actual_speed}).
  virtual void get_current_download_speed(Callback cb) {}
  // cb(progress record), an empty map while nothing is known.
  virtual void get_current_download_progress(Callback cb) {}
  virtual void get_current_download_state(Callback cb) {}
  virtual void set_impl(const Value& type, const Value& data) {}
  virtual Value get_ctrl_type() { return ctrl_type_; }
  virtual void close() {}
  // Only the model controller reports state changes.
  virtual bool has_state_listener() const { return false; }
  virtual void set_download_state_listener(Callback listener) {}

  void describe(Exports& exports) override;

 protected:
  Value ctrl_type_;
};

// Over three functions of the game.
class CDLC_GAME_LISTENERS final : public ResStateListener {
 public:
  using ResStateListener::ResStateListener;

  void set_download_speed_limit(const Value& speed) override;
  void get_current_download_speed(Callback cb) override;
  void get_current_download_progress(Callback cb) override;
  void set_impl(const Value& type, const Value& data) override;
  void close() override;

 private:
  Callback set_speed_;
  Callback get_speed_;
  Callback get_progress_;
};

class MivoResModelBase;

// Over one of the SDK's multi-file download models and one of its tasks. What it learnt of a task (speed,
// progress, state) is forgotten when it is bound to another model or task.
class CDLC_CloudResModel final : public ResStateListener {
 public:
  using ResStateListener::ResStateListener;

  void set_download_speed_limit(const Value& speed) override;
  void get_current_download_speed(Callback cb) override;
  void get_current_download_progress(Callback cb) override;
  void get_current_download_state(Callback cb) override;
  void set_impl(const Value& type, const Value& data) override;
  void close() override;
  bool has_state_listener() const override { return true; }
  void set_download_state_listener(Callback listener) override { state_listener_ = std::move(listener); }

 private:
  MivoResModelBase* find_model();
  bool is_listened(const Value& model_name, const Value& tag);
  void on_state(Args args);
  void on_progress(Args args);

  MivoResModelBase* model_ = nullptr;
  Value listened_tag_;
  Value listened_model_name_;
  Value model_name_;
  Value model_type_;
  Value task_tag_;
  Callback state_listener_;
  Value speed_ = 0;
  Value last_progress_;
  Value last_percent_;
  Value state_;
  Value switch_config_;
  // The model and task bound last, kept through `close`.
  Value last_bound_name_;
  Value last_bound_tag_;
  Callback state_handler_;
  Callback progress_handler_;
};

}  // namespace vuvodez
