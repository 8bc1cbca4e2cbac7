// The key stores of all three systems, in owner-only files below the data folder that are replaced
// atomically.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "sandbox/host/sandbox_host.h"

namespace vuvodez::sandbox {

class KeyStoreService final : public HostService {
 public:
  using HostService::HostService;
  void install() override;
  void on_restart() override;

  // What the SDK has stored under the key, in either of its own stores.
  Value stored(std::string_view key) const;

  // Both keep the iOS keychain, as the OS does; `erase_keychain` plays a new device.
  void clear_app_data();
  void erase_keychain();

  // Plays an older iOS host, whose user defaults refuse texts.
  void refuse_texts_in_user_defaults() { refuses_texts_ = true; }

  // Plays a store that loses writes: while `loses` answers true for one, it leaves the store as it was. An
  // empty one ends the play.
  void lose_writes(std::function<bool()> loses) { loses_write_ = std::move(loses); }
  // Spoils the text that the SDK stored under the key, in the store that `stored` reads; false without one.
  bool spoil(std::string_view key);

 private:
  void install_android();
  void install_ios();
  void install_windows();

  std::string own_store() const;
  std::string path_of(std::string_view store) const;
  Value read(std::string_view store) const;
  void write(std::string_view store, const Value& table) const;
  void write_entry(std::string_view store, std::string_view key, const Value& value) const;

  std::string sub_dir_;
  bool refuses_texts_ = false;
  std::function<bool()> loses_write_;
};

}  // namespace vuvodez::sandbox
