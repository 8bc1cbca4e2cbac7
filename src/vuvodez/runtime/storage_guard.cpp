#include "vuvodez/runtime/storage_guard.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "vuvodez/core/tables.h"
#include "vuvodez/libs/file.h"
#include "vuvodez/libs/path.h"
#include "vuvodez/platform/file_system.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {

namespace {

constexpr std::string_view kTag = "base#storage_guard";
// The entry of a register that covers every path: an unread scope that could not be resolved.
constexpr std::string_view kEverything = "";

}  // namespace

struct StorageGuard::State {
  // Normal-form path to the owners that keep it, and the same for the scopes of unread records.
  std::map<std::string, std::set<std::string>, std::less<>> kept;
  std::map<std::string, std::set<std::string>, std::less<>> unread;
  // Normal-form folder to the owners that replace their own files within it.
  std::map<std::string, std::set<std::string>, std::less<>> replacing;
  std::set<std::string, std::less<>> logged;
};

StorageGuard::StorageGuard(Sdk& sdk) : Module(sdk), state_(std::make_unique<State>()) {}
StorageGuard::~StorageGuard() = default;

namespace {

using Register = std::map<std::string, std::set<std::string>, std::less<>>;

void take_back(Register& paths, std::string_view owner) {
  for (auto it = paths.begin(); it != paths.end();) {
    it->second.erase(std::string(owner));
    it = it->second.empty() ? paths.erase(it) : std::next(it);
  }
}

// The owners that replace their own files where `normal` lies.
std::set<std::string> replacing_at(const Path& paths_of, const Register& replacing,
                                   const std::string& normal) {
  std::set<std::string> owners;
  for (const auto& [scope, of] : replacing) {
    if (paths_of.normal_within(normal, scope)) owners.insert(of.begin(), of.end());
  }
  return owners;
}

// Why a path is covered by one of `paths`: the path lies within or equals one, or holds one. An entry whose
// owners all replace their own files where the path lies does not cover it.
std::optional<std::string> covered(const Path& paths_of, const Register& paths, const std::string& normal,
                                   std::string_view what, const std::set<std::string>& replacers = {}) {
  for (const auto& [path, owners] : paths) {
    if (std::includes(replacers.begin(), replacers.end(), owners.begin(), owners.end())) continue;
    if (path == kEverything)
      return std::string(what) + " a folder that cannot be resolved (" + *owners.begin() + ")";
    if (paths_of.normal_within(normal, path))
      return std::string(what) + " " + path + " (" + *owners.begin() + ")";
    if (paths_of.normal_within(path, normal)) {
      return std::string("it holds ") + std::string(what) + " " + path + " (" + *owners.begin() + ")";
    }
  }
  return std::nullopt;
}

}  // namespace

void StorageGuard::keep(std::string_view owner, std::string_view path) {
  if (path.empty()) return;
  state_->kept[kept_form(path)].emplace(owner);
}

void StorageGuard::release(std::string_view owner, std::string_view path) {
  const auto it = state_->kept.find(kept_form(path));
  if (it == state_->kept.end()) return;
  it->second.erase(std::string(owner));
  if (it->second.empty()) state_->kept.erase(it);
}

void StorageGuard::release_all(std::string_view owner) { take_back(state_->kept, owner); }

void StorageGuard::replaces_within(std::string_view owner, std::string_view scope) {
  if (const auto normal = compared_form(scope); normal && !normal->empty())
    state_->replacing[*normal].emplace(owner);
}

void StorageGuard::records_unread(std::string_view owner, std::string_view scope) {
  const auto normal = compared_form(scope);
  // A scope that cannot be named keeps everything while it lasts.
  state_->unread[normal && !normal->empty() ? *normal : std::string(kEverything)].emplace(owner);
}

void StorageGuard::records_read(std::string_view owner) { take_back(state_->unread, owner); }

std::optional<std::string> StorageGuard::why_kept(std::string_view path) {
  const auto normal = compared_form(path);
  if (!normal) return "the path " + std::string(path) + " cannot be resolved";
  if (normal->empty() || *normal == "." || *normal == "..") return "the path names no stored file";
  const Path& paths = use<Path>();
  if (auto reason =
          covered(paths, state_->kept, *normal, "kept", replacing_at(paths, state_->replacing, *normal)))
    return reason;
  return covered(paths, state_->unread, *normal, "records unread under");
}

bool StorageGuard::lies_within(std::string_view path, std::string_view dir) {
  const auto normal_path = compared_form(path), normal_dir = compared_form(dir);
  return !normal_path || !normal_dir || use<Path>().normal_within(*normal_path, *normal_dir);
}

bool StorageGuard::may_remove(std::string_view path, std::string_view remover) {
  const auto reason = why_kept(path);
  if (reason) log_once(remover, *reason);
  return !reason;
}

FileResult StorageGuard::remove(std::string_view path, std::string_view remover) {
  if (const auto reason = why_kept(path)) {
    log_once(remover, *reason);
    return refusal(*reason);
  }
  return use<File>().remove_fullpath(path);
}

FileResult StorageGuard::rename_over(std::string_view src, std::string_view dst, std::string_view remover) {
  if (use<File>().exists_fullpath(dst) && !may_remove(dst, remover)) return refusal(*why_kept(dst));
  return use<File>().rename_fullpath(src, dst);
}

FileResult StorageGuard::move_aside(std::string_view src, std::string_view dst, std::string_view remover) {
  if (!may_remove(src, remover)) return refusal(*why_kept(src));
  return rename_over(src, dst, remover);
}

void StorageGuard::batch_remove(const Value& paths, Callback cb, std::string_view remover) {
  Value allowed = list();
  BatchFailures kept;
  for (const Value& path : paths.items()) {
    if (const auto reason = why_kept(path.text())) {
      log_once(remover, *reason);
      kept.add(path, refusal(*reason));
    } else {
      allowed.push(path);
    }
  }
  const Value full = map({{"is_fullpath", true}});
  if (kept.empty()) return use<File>().batch_remove(allowed, std::move(cb), full);
  use<File>().batch_remove(
      allowed,
      [kept, cb](bool, int, const std::string&, const Value& failures) mutable {
        for (const auto& [path, failure] : failures.entries()) {
          kept.add(path, FileResult::failure(static_cast<int>(failure["code"].integer_or(0)),
                                             failure["msg"].text()));
        }
        kept.report(cb);
      },
      full);
}

std::optional<std::string> StorageGuard::compared_form(std::string_view path) {
  const Path& paths = use<Path>();
  if (path.empty()) return std::string();
  const FileSystem::Resolved resolved = use<FileSystem>().process_resolve(path);
  switch (resolved.kind) {
    case FileSystem::Resolved::Kind::kResolved:
      return paths.normal_form(resolved.path);
    case FileSystem::Resolved::Kind::kUnsupported:
      return paths.normal_form(path);  // An older host: the text alone is compared.
    case FileSystem::Resolved::Kind::kFailed:
      break;
  }
  // What does not exist can be compared by its text; what exists may be a second name of anything.
  if (use<File>().exists_fullpath(path)) return std::nullopt;
  return paths.normal_form(path);
}

std::string StorageGuard::kept_form(std::string_view path) {
  // What cannot be resolved is kept by its text, the best name there is for it.
  return compared_form(path).value_or(use<Path>().normal_form(path));
}

FileResult StorageGuard::refusal(std::string_view reason) const {
  return FileResult::failure(kKeptCode, "kept: " + std::string(reason));
}

void StorageGuard::log_once(std::string_view remover, std::string_view reason) {
  std::string key = std::string(remover) + '\n' + std::string(reason);
  if (!state_->logged.insert(std::move(key)).second) return;
  use<Log>().warn(kTag, remover, " keeps what it would remove: ", reason);
}

}  // namespace vuvodez
