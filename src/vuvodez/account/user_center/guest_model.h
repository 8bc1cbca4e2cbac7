// Where the parts of a guest token come from. The base model has no data; the overseas one keeps a guest's
// identity in the key stores, and decides when an installation is a new guest.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/runtime/value_stores.h"

namespace vuvodez {

// `user_center.ulto_token_model_base`. Each getter answers cb({pid, ext, ver}), or cb(nil) without data.
class UltoTokenModel : public Module {
 public:
  static constexpr int ULTO_VERSION = 1;

  using Module::Module;

  virtual void init();
  virtual void get_android_ulto_info(Callback cb);
  virtual void get_ios_ulto_info(Callback cb);
  virtual void get_windows_ulto_info(Callback cb);
  // The getter of this OS.
  void get_ulto_pid_ext_info(Callback cb);
  // Keeps what is stored.
  void clear_token();

  static Value build_ulto_info(const Value& pid, const Value& ext, const Value& ver = {});

  void describe(Exports& exports) override;

 private:
  void answer_nothing(std::string_view getter, const Callback& cb);
};

// `user_center.ulto_token_oversea_model`.
//
// On Android the pid is the device's id and the ext its advertising id, both pinned by the first acquire. On
// iOS and Windows there is no pid until the account centre has initialised; with its "guest_persist" on, an
// installation then takes over the lasting pid of the OS key store.
class OverseaUltoTokenModel final : public UltoTokenModel {
 public:
  // The key of the lasting pid.
  static constexpr std::string_view kLastingPidKey = "OFFICIAL_ULTO_IOS_PID";

  using UltoTokenModel::UltoTokenModel;

  void init() override;
  void get_android_ulto_info(Callback cb) override;
  void get_ios_ulto_info(Callback cb) override;
  void get_windows_ulto_info(Callback cb) override { get_ios_ulto_info(cb); }

 private:
  // A pid and its record {ULTO_VER}, which always move together.
  struct StoredPid {
    bool is_empty();
    // Whether the store holds no pid, as read now; none when it cannot be read, and may hold one.
    std::optional<bool> is_known_empty();
    void renew(const std::string& new_pid);
    void copy_from(StoredPid& other);

    LazyKeyStore pid;
    LazyKeyStore record;
  };

  void apply_pid_policy(bool first_launch);
  void reconcile_with_lasting_pid();
  std::string new_pid();
  void pin_android_ids();

  StoredPid lasting_{{sdk(), std::string(kLastingPidKey)},
                     {sdk(), "OFFICIAL_ULTO_IOS_EXT", {.is_json = true}}};
  StoredPid in_use_{{sdk(), "OFFICIAL_ULTO_IOS_PID_UD", {.permanent = false}},
                    {sdk(), "OFFICIAL_ULTO_IOS_EXT_UD", {.is_json = true, .permanent = false}}};
  LazyKeyStore android_pid_{sdk(), "OFFICIAL_ULTO_ANDROID_PID"};
  LazyKeyStore android_gaid_{sdk(), "ULTO_EXT_GAID"};
  Value last_android_info_;

  Callback on_acquire_ = [this] { pin_android_ids(); };
  Callback on_center_ready_ = [this](const Value& event) {
    apply_pid_policy(event["first_launch"].truthy());
  };
};

}  // namespace vuvodez
