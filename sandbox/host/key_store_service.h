// The key stores of all three systems, in owner-only files below the data folder that are replaced
// atomically. As on the systems themselves, a store is held in memory: a get reads its file again only when
// the app has restarted, another host of the process has written it since, or the file is not the one last
// read or written (another inode, size or time of change), and a set answers once the whole file is synced
// and renamed into place.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <map>
#include <optional>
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
  // Plays stores that cannot be read, as the keychain while the device is locked: while `fails` answers true
  // for one, a read answers nothing (on iOS with a failure text), and a write of one entry leaves the store
  // as it was. An empty one ends the play.
  void fail_reads(std::function<bool()> fails) { fails_read_ = std::move(fails); }
  // Spoils the text that the SDK stored under the key, in the store that `stored` reads; false without one.
  bool spoil(std::string_view key);

 private:
  void install_android();
  void install_ios();
  void install_windows();

  // A store's file as this service last read or wrote it, with its table. Whoever changes the table changes
  // a copy, so that it stays what the bytes hold.
  struct Held {
    std::string path;
    std::optional<std::string> bytes;  // None: there was no file.
    Value table;
    struct stat file {};      // What the file was then, all zero when there was none.
    bool is_current = false;  // Read or written in this run of the app.
    uint64_t writes = 0;      // The writes of the process to the file that had been made then.
    void take(std::optional<std::string> now_bytes, const struct stat& now_file);
  };

  std::string own_store() const;
  std::string path_of(std::string_view store) const;
  Held& held(std::string_view store) const;
  // The store's table, shared with what is held; nil when there is none or it cannot be read.
  Value read(std::string_view store) const;
  // The same, none when the store cannot be read.
  std::optional<Value> read_whole(std::string_view store) const;
  // Takes the table over as what is held.
  void write(std::string_view store, const Value& table) const;
  void write_entry(std::string_view store, std::string_view key, const Value& value) const;

  mutable std::map<std::string, Held, std::less<>> held_;
  std::string sub_dir_;
  bool refuses_texts_ = false;
  std::function<bool()> loses_write_;
  std::function<bool()> fails_read_;
};

}  // namespace vuvodez::sandbox
