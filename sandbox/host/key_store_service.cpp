#include "sandbox/host/key_store_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "sandbox/host/disk.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/message_pack.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSdkStore = "vuvodez";
// A store is named by its folder below the data folder and its file.
constexpr std::string_view kKeychainFolder = "keychain";
constexpr std::string_view kPreferencesFolder = "preferences";

// Names come from outside, so they enter a path as hexadecimal digits.
std::string preferences(std::string_view name) { return concat(kPreferencesFolder, "/store-", to_hex(name)); }

std::string keychain(std::string_view service, std::string_view group = {}) {
  return concat(kKeychainFolder, '/', to_hex(service), '-', to_hex(group));
}

std::string user_defaults() { return preferences("user defaults"); }

bool sync_folder(const fs::path& folder) {
  const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return false;
  const bool is_synced = ::fsync(handle) == 0;
  return ::close(handle) == 0 && is_synced;
}

}  // namespace

void KeyStoreService::install() {
  if (host_.os() == Os::kAndroid) return install_android();
  host_.os() == Os::kIos ? install_ios() : install_windows();
}

void KeyStoreService::install_android() {
  host_.sync_command("KEYSTORE_GET", [this](const Command& command) {
    return map({{"value", read(preferences(command.text("service")))[command.text("key")]}});
  });
  host_.invoke_command("KEYSTORE_SET", [this](const Command& command) {
    write_entry(preferences(command.text("service")), command.text("key"), command.params["value"]);
    return Value();
  });
  host_.invoke_command("KEYSTORE_DELETE", [this](const Command& command) {
    write_entry(preferences(command.text("service")), command.text("key"), {});
    return Value();
  });
  host_.invoke_command("KEYSTORE_CLEAR", [this](const Command& command) {
    write(preferences(command.text("service")), {});
    return Value();
  });
}

void KeyStoreService::install_ios() {
  using Name = std::string_view;
  host_.sync_function("load_from_keychain", [this](Name service) { return read(keychain(service)); });
  host_.sync_function("save_to_keychain",
                      [this](Name service, const Value& table) { write(keychain(service), table); });
  host_.sync_function("delete_from_keychain", [this](Name service) { write(keychain(service), {}); });
  host_.sync_function("load_from_keychain_group",
                      [this](Name service, Name group) { return read(keychain(service, group)); });
  host_.sync_function("save_to_keychain_group", [this](Name service, Name group, const Value& table) {
    write(keychain(service, group), table);
  });
  host_.sync_function("delete_from_keychain_group",
                      [this](Name service, Name group) { write(keychain(service, group), {}); });

  host_.sync_function("load_from_userdefault", [this](Name key) { return read(user_defaults())[key]; });
  host_.sync_function("save_to_userdefault", [this](Name key, const Value& value) {
    if (refuses_texts_ && value.is_text()) throw std::invalid_argument("table expected, got string");
    write_entry(user_defaults(), key, value);
  });
  host_.sync_function("delete_from_userdefault", [this](Name key) { write_entry(user_defaults(), key, {}); });
}

void KeyStoreService::install_windows() {
  using Name = std::string_view;
  host_.sync_function("keystore_get", [this](Name key) { return read(own_store())[key]; });
  host_.sync_function("keystore_set",
                      [this](Name key, const Value& value) { write_entry(own_store(), key, value); });
  host_.sync_function("keystore_delete", [this](Name key) { write_entry(own_store(), key, {}); });
  host_.sync_function("keystore_clear", [this] { write(own_store(), {}); });
  host_.sync_function("keystore_custom_sub_dir", [this](std::string_view text) {
    const Value params = json::decode(text);
    sub_dir_ = params["sub_dir"].text();
    if (!sub_dir_.empty() && params["rm_sub_dir_on_start"].truthy()) write(own_store(), {});
  });
}

void KeyStoreService::on_restart() { sub_dir_.clear(); }

Value KeyStoreService::stored(std::string_view key) const {
  if (host_.os() != Os::kIos) return read(own_store())[key];
  return read(keychain(kSdkStore))[key].or_if_nil(read(user_defaults())[kSdkStore][key]);
}

bool KeyStoreService::spoil(std::string_view key) {
  const std::string store = host_.os() != Os::kIos ? own_store() : keychain(kSdkStore);
  const Value table = read(store);
  const Value text = table[key];
  if (!text.has_text()) return false;
  table.set(key, text.text().substr(0, text.text().size() / 2) + "\x01");
  const std::function<bool()> loses = std::exchange(loses_write_, {});
  write(store, table);
  loses_write_ = loses;
  return true;
}

void KeyStoreService::clear_app_data() { fs::remove_all(path_of(kPreferencesFolder)); }

void KeyStoreService::erase_keychain() { fs::remove_all(path_of(kKeychainFolder)); }

std::string KeyStoreService::own_store() const {
  return preferences(sub_dir_.empty() ? std::string(kSdkStore) : concat(sub_dir_, '/', kSdkStore));
}

std::string KeyStoreService::path_of(std::string_view store) const {
  return host_.device().local(concat(host_.options().data_dir, '/', store)).string();
}

Value KeyStoreService::read(std::string_view store) const {
  std::error_code missing;
  const auto size = fs::file_size(path_of(store), missing);
  if (missing) return {};
  std::string bytes(size, '\0');
  std::ifstream(path_of(store), std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(size));
  return message_pack::decode(bytes);
}

void KeyStoreService::write(std::string_view store, const Value& table) const {
  if (host_.next_file_change() != FileChange::kWhole) return;  // The store is replaced whole, or not at all.
  if (loses_write_ && loses_write_()) return;
  const fs::path path = path_of(store);
  std::error_code error;
  if (table.is_nil()) {
    fs::remove(path, error);
    return;
  }
  const std::optional<std::string> bytes = message_pack::encode(table);
  require(table.is_table() && bytes, "not a table of storable values");
  fs::create_directories(path.parent_path(), error);
  fs::permissions(path.parent_path(), fs::perms::owner_all, error);

  // The draft reaches the disk before it replaces the store, and the rename before the write counts as done:
  // a power cut leaves the old store or the new one.
  const fs::path draft = path.string() + ".new";
  const bool is_written = disk::write(draft, *bytes, /*append=*/false, /*owner_only=*/true);
  if (is_written) fs::rename(draft, path, error);
  require(is_written && !error && sync_folder(path.parent_path()), "the store cannot be written");
}

void KeyStoreService::write_entry(std::string_view store, std::string_view key, const Value& value) const {
  const Value table = table_or_empty(read(store));
  table.set(key, value);
  write(store, table);
}

}  // namespace vuvodez::sandbox
