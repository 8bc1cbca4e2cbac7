#include "sandbox/host/key_store_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "sandbox/host/disk.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/json.h"
#include "vuvodez/core/message_pack.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"

namespace vuvodez::sandbox {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSdkStore = "vuvodez";
// A store is named by its folder below the data folder and its file.
constexpr std::string_view kKeychainFolder = "keychain";
constexpr std::string_view kPreferencesFolder = "preferences";
constexpr std::string_view kUnreadable = "the store cannot be read";

// Names come from outside, so they enter a path as hexadecimal digits.
std::string preferences(std::string_view name) { return concat(kPreferencesFolder, "/store-", to_hex(name)); }

std::string keychain(std::string_view service, std::string_view group = {}) {
  return concat(kKeychainFolder, '/', to_hex(service), '-', to_hex(group));
}

std::string user_defaults() { return preferences("user defaults"); }

// A file that is missing (none) is the same as one that was missing.
bool is_same_file(const struct stat& seen, const struct stat* now) {
  if (!now) return seen.st_ino == 0;
  return seen.st_ino == now->st_ino && seen.st_dev == now->st_dev && seen.st_size == now->st_size &&
         seen.st_mtim.tv_sec == now->st_mtim.tv_sec && seen.st_mtim.tv_nsec == now->st_mtim.tv_nsec &&
         seen.st_ctim.tv_sec == now->st_ctim.tv_sec && seen.st_ctim.tv_nsec == now->st_ctim.tv_nsec;
}

// Every host of the process counts its writes of a store here, so that one host sees another's write at once,
// even when the file that replaced the store has the old one's number, size and times (within one tick of a
// coarse clock).
uint64_t& writes_of(const std::string& path) {
  static std::map<std::string, uint64_t, std::less<>> writes;
  return writes[path];
}

bool read_all(int handle, std::string& bytes) {
  char block[4096];
  for (;;) {
    const ssize_t count = ::read(handle, block, sizeof block);
    if (count == 0) return true;
    if (count < 0 && errno != EINTR) return false;
    if (count > 0) bytes.append(block, static_cast<size_t>(count));
  }
}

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
    return map({{"value", deep_copy(read(preferences(command.text("service")))[command.text("key")])}});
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
  // A store that cannot be read answers nothing and a failure text; one that holds nothing, nothing alone.
  const auto answer = [](const std::optional<Value>& table, auto entry) {
    return table ? Values{entry(*table)} : Values{Value(), kUnreadable};
  };
  const auto whole = [](const Value& table) { return deep_copy(table); };
  host_.sync_function("load_from_keychain", [this, answer, whole](Name service) {
    return answer(read_whole(keychain(service)), whole);
  });
  host_.sync_function("save_to_keychain", [this](Name service, const Value& table) {
    write(keychain(service), deep_copy(table));
  });
  host_.sync_function("delete_from_keychain", [this](Name service) { write(keychain(service), {}); });
  host_.sync_function("load_from_keychain_group", [this, answer, whole](Name service, Name group) {
    return answer(read_whole(keychain(service, group)), whole);
  });
  host_.sync_function("save_to_keychain_group", [this](Name service, Name group, const Value& table) {
    write(keychain(service, group), deep_copy(table));
  });
  host_.sync_function("delete_from_keychain_group",
                      [this](Name service, Name group) { write(keychain(service, group), {}); });

  host_.sync_function("load_from_userdefault", [this, answer](Name key) {
    return answer(read_whole(user_defaults()), [key](const Value& table) { return deep_copy(table[key]); });
  });
  host_.sync_function("save_to_userdefault", [this](Name key, const Value& value) {
    if (refuses_texts_ && value.is_text()) throw std::invalid_argument("table expected, got string");
    write_entry(user_defaults(), key, value);
  });
  host_.sync_function("delete_from_userdefault", [this](Name key) { write_entry(user_defaults(), key, {}); });
}

void KeyStoreService::install_windows() {
  using Name = std::string_view;
  host_.sync_function("keystore_get", [this](Name key) { return deep_copy(read(own_store())[key]); });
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

// What the app held in memory ends with it: the next run reads each file again, as another reader would, and
// decodes it again unless it holds the bytes that were written or read last.
void KeyStoreService::on_restart() {
  sub_dir_.clear();
  for (auto& [store, held] : held_) held.is_current = false;
}

Value KeyStoreService::stored(std::string_view key) const {
  if (host_.os() != Os::kIos) return deep_copy(read(own_store())[key]);
  return deep_copy(read(keychain(kSdkStore))[key].or_if_nil(read(user_defaults())[kSdkStore][key]));
}

bool KeyStoreService::spoil(std::string_view key) {
  const std::string store = host_.os() != Os::kIos ? own_store() : keychain(kSdkStore);
  const Value table = shallow_copy(read(store));
  const Value text = table[key];
  if (!text.has_text()) return false;
  table.set(key, text.text().substr(0, text.text().size() / 2) + "\x01");
  const std::function<bool()> loses = std::exchange(loses_write_, {});
  write(store, table);
  loses_write_ = loses;
  return true;
}

void KeyStoreService::clear_app_data() {
  held_.clear();
  fs::remove_all(path_of(kPreferencesFolder));
}

void KeyStoreService::erase_keychain() {
  held_.clear();
  fs::remove_all(path_of(kKeychainFolder));
}

std::string KeyStoreService::own_store() const {
  return preferences(sub_dir_.empty() ? std::string(kSdkStore) : concat(sub_dir_, '/', kSdkStore));
}

std::string KeyStoreService::path_of(std::string_view store) const {
  return host_.device().local(concat(host_.options().data_dir, '/', store)).string();
}

KeyStoreService::Held& KeyStoreService::held(std::string_view store) const {
  auto found = held_.find(store);
  if (found == held_.end()) found = held_.emplace(std::string(store), Held{.path = path_of(store)}).first;
  return found->second;
}

void KeyStoreService::Held::take(std::optional<std::string> now_bytes, const struct stat& now_file) {
  if (now_bytes != bytes) table = now_bytes ? message_pack::decode(*now_bytes) : Value();
  bytes = std::move(now_bytes);
  file = now_file;
  is_current = true;
}

Value KeyStoreService::read(std::string_view store) const { return read_whole(store).value_or(Value()); }

std::optional<Value> KeyStoreService::read_whole(std::string_view store) const {
  if (fails_read_ && fails_read_()) return std::nullopt;
  Held& held = this->held(store);
  struct stat now {};
  const bool exists = ::stat(held.path.c_str(), &now) == 0;
  const uint64_t writes = writes_of(held.path);
  if (held.is_current && held.writes == writes && is_same_file(held.file, exists ? &now : nullptr)) {
    return held.table;
  }
  held.is_current = false;
  held.writes = writes;
  const int handle = exists ? ::open(held.path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (handle < 0) {
    if (exists && errno != ENOENT) return std::nullopt;
    held.take(std::nullopt, {});
    return Value();
  }
  std::string bytes;
  const bool is_read = ::fstat(handle, &now) == 0 && read_all(handle, bytes);
  ::close(handle);
  if (!is_read) return std::nullopt;
  held.take(std::move(bytes), now);
  return held.table;
}

void KeyStoreService::write(std::string_view store, const Value& table) const {
  if (host_.next_file_change() != FileChange::kWhole) return;  // The store is replaced whole, or not at all.
  if (loses_write_ && loses_write_()) return;
  Held& held = this->held(store);
  const bool was_there = held.is_current && held.bytes;
  held.is_current = false;
  uint64_t& writes = writes_of(held.path);
  ++writes;
  if (table.is_nil()) {
    if (::unlink(held.path.c_str()) == 0 || errno == ENOENT) held.take(std::nullopt, {});
    held.writes = writes;
    return;
  }
  std::optional<std::string> bytes = message_pack::encode(table);
  require(table.is_table() && bytes, "not a table of storable values");
  const fs::path folder = fs::path(held.path).parent_path();
  if (!was_there) {
    std::error_code error;
    fs::create_directories(folder, error);
    fs::permissions(folder, fs::perms::owner_all, error);
  }

  // The draft reaches the disk before it replaces the store, and the rename before the write counts as done:
  // a power cut leaves the old store or the new one.
  const std::string draft = held.path + ".new";
  const bool is_written = disk::write(draft, *bytes, /*append=*/false, /*owner_only=*/true) &&
                          ::rename(draft.c_str(), held.path.c_str()) == 0;
  require(is_written && sync_folder(folder), "the store cannot be written");
  struct stat now {};
  if (::stat(held.path.c_str(), &now) != 0) return;
  held.table = table;
  held.bytes = std::move(bytes);
  held.file = now;
  held.writes = writes;
  held.is_current = true;
}

// A store that cannot be read is left as it is: taken for empty, it would be written over with one entry.
void KeyStoreService::write_entry(std::string_view store, std::string_view key, const Value& value) const {
  const std::optional<Value> stored = read_whole(store);
  if (!stored) return;
  const Value table = shallow_copy(table_or_empty(*stored));
  table.set(key, deep_copy(value));
  write(store, table);
}

}  // namespace vuvodez::sandbox
