// The local half of the offline web pages: which unpacked package versions exist for each page (the page
// cache, kept in a file), the packages that the app carries inside its own package and their release into
// storage, the start-up selection of the copy that each page is served from, and the lookups that turn a
// page's address into the address of its local copy.
//
// A page is known by its page code: its address without the scheme, the query and the fragment. Everything
// lies below "vuvodez_brisla_res" in the external files directory: the cache file "config", and a directory
// {key}/{version} for each unpacked version.
//
// A cache file that is there but cannot be read serves no page, is not written over and has no version folder
// removed: the records set meanwhile are held, and go over the stored ones at the first save after it reads
// again.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/held_changes.h"
#include "vuvodez/core/sdk.h"
#include "vuvodez/core/value.h"

namespace vuvodez {

class PageCache {
 public:
  static constexpr std::string_view kRoot = "vuvodez_brisla_res";

  explicit PageCache(Sdk& sdk) : sdk_(sdk) {}

  // Nothing without an address.
  static std::optional<std::string> page_code(const Value& url);
  // Whether an entry path inside a package keeps to the package.
  static bool is_safe_entry_path(const Value& path);
  // A version in its text form: a number counts as its digits, anything but a text or a number as no version.
  static std::string version_text(const Value& version);
  // 1, 0 or -1 as the dotted version `a` is newer, equal or older than `b`.
  static int compare_versions_of(const Value& a, const Value& b);
  // The newest version of a record's `paths`, and the path stored under it.
  static Value newest_version(const Value& paths);
  static Value newest_version_path(const Value& paths);
  // A published expiry in milliseconds as a record keeps it: the number, or nil for one that is no finite
  // time.
  static Value expire_on(const Value& published);
  // Whether an expiry in milliseconds lies in the past; 0, a negative or no number never expires.
  bool has_expired(const Value& expire_on) const;

  // --- Start-up ---

  // Replaces the records with those of the cache file; a missing, unreadable or corrupt one gives none. The
  // records held while it could not be read stay, and go over those read.
  void load_webview_cache_config();
  // Reads the packages that the app carries.
  void load_pkg_webview_cache_config();
  // Releases and unpacks the carried packages that are newer than the records, saves, and calls `done` once.
  void check_webview_cache(std::function<void()> done);
  // Chooses the copy that each page is served from and deletes the superseded ones.
  void select_local_paths();

  // --- Records, for the update side ---

  Value record(std::string_view code) const { return records_[code]; }
  // Nil drops the page's record.
  void set_record(std::string_view code, Value record);
  // The newest version among a page's `paths`; nil without one.
  Value get_latest_version_with_code(std::string_view code) const;
  void set_local_path_to_url_code(std::string_view code, std::string_view path);
  void remove_local_path_with_url_code(std::string_view code);
  void save_webview_cache_config_to_disk();

  // --- Lookups ---

  // The "file://" address of the page's local copy with the query and fragment of `url`, or `url` itself.
  std::string get_url_from_cache(std::string_view url);
  // {url, use_remote_res}: whether the published configuration of the namespace wants the page from the
  // network.
  Value get_url_infos_from_cache(std::string_view url, std::string_view name_space);

 private:
  struct Release;

  // The records of the cache file; none while it is there but cannot be read.
  std::optional<Value> stored_records();
  // Whether the stored records are read, with the records set meanwhile gone over them.
  bool join_stored_records();
  std::string ext_dir() const;
  std::string below_ext_dir(std::string_view stored) const;
  // The full path of a stored path, trying it as it stands and then below the external files directory.
  std::optional<std::string> existing_file(std::string_view stored);
  void release_package(const std::string& key, std::shared_ptr<Release> release);
  void record_builtin(std::string_view code, const Value& config);
  // The full path of a stored path, below the external files directory.
  std::string full_path(std::string_view stored) const;
  bool remove_version(std::string_view stored);
  void stat(std::string_view action, std::string_view code, const Value& result);

  Sdk& sdk_;
  Value records_ = map();  // The stored records with the changes since; while not read, those changes.
  HeldChanges<std::string, Value> held_;  // By page code.
  std::map<std::string, std::string, std::less<>> local_paths_;
  std::map<std::string, Value, std::less<>> builtin_;
};

}  // namespace vuvodez
