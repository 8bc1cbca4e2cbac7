// The one gate for what the library itself decides to remove, move aside or rename over among its stored
// data: version sweeps, legacy sweeps, page caches, log rotation and uploads, profiler outputs, the updaters'
// backups, cloud downloads and temporary files. The game's own file exports are the game's decision and do
// not pass here.
//
// Owners tell it what they keep (the version in use, a recorded save path, the current log, a backup that is
// the only copy of a file), and when their records could not be read whole. It refuses a removal that lies
// within, equals or holds anything kept, and one under the scope of an owner whose records are not whole. In
// doubt it keeps, and logs once why. Paths are compared in `Path::normal_form`, after what exists of them is
// resolved through links; a path that cannot be resolved is kept.
//
//   guard.keep("res.maps", version_dir);               // the owner's records name it
//   if (guard.may_remove(old_dir, "res.maps sweep")) ...
//   guard.remove(tmp_file, "download cleanup");          // asks, then removes
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"
#include "vuvodez/platform/file_result.h"

namespace vuvodez {

class StorageGuard final : public Module {
 public:
  // The code of a removal that the guard refused.
  static constexpr int kKeptCode = -2;

  explicit StorageGuard(Sdk& sdk);
  ~StorageGuard() override;

  // --- What owners keep. Paths are full paths of files or folders, in any spelling. ---

  // `owner` keeps `path` from now on; keeping it twice is keeping it once.
  void keep(std::string_view owner, std::string_view path);
  // Takes back what `owner` kept at `path`, or everything it kept.
  void release(std::string_view owner, std::string_view path);
  void release_all(std::string_view owner);
  // `scope` is a folder where `owner` replaces files of its own (a repair download inside the version it
  // keeps): what `owner` keeps does not stop removals within it; what others keep, or unread records, do.
  void replaces_within(std::string_view owner, std::string_view scope);
  // While `owner` cannot read its records whole, nothing that lies within `scope`, or holds it, is removed.
  void records_unread(std::string_view owner, std::string_view scope);
  // The owner's records read whole again: its unread scopes are lifted.
  void records_read(std::string_view owner);

  // --- Asking. `remover` names who asks, for the log line of a refusal. ---

  // Whether `path` may be removed or set aside. A refusal is logged once for each remover and reason.
  bool may_remove(std::string_view path, std::string_view remover);
  // Why `path` is kept, or nothing when it may go; logs nothing.
  std::optional<std::string> why_kept(std::string_view path);
  // The path as the guard compares it: in normal form, through links where it exists; nothing when it
  // exists and cannot be resolved. An older host that cannot resolve has it compared by its text.
  std::optional<std::string> compared_form(std::string_view path);
  // Whether `path` is `dir` or lies below it once both are resolved through links. In doubt (either cannot
  // be resolved) it does.
  bool lies_within(std::string_view path, std::string_view dir);

  // Asks, then removes the full path; a refusal answers `kKeptCode` with the reason.
  FileResult remove(std::string_view path, std::string_view remover);
  // Renames `src` over `dst`, asking about `dst` where something stands there.
  FileResult rename_over(std::string_view src, std::string_view dst, std::string_view remover);
  // Sets `src` aside at `dst`: asks about `src`, which leaves its place, and about `dst` where something
  // stands there.
  FileResult move_aside(std::string_view src, std::string_view dst, std::string_view remover);
  // Removes each full path of `paths` that may go, in one batch; those kept fail with `kKeptCode`, keyed by
  // path as the batch's failures are.
  void batch_remove(const Value& paths, Callback cb, std::string_view remover);

 private:
  struct State;

  // The form in which a kept path is registered.
  std::string kept_form(std::string_view path);
  FileResult refusal(std::string_view reason) const;
  void log_once(std::string_view remover, std::string_view reason);

  std::unique_ptr<State> state_;
};

}  // namespace vuvodez
