// Replaces the files of an installed PC program with new ones that the caller has downloaded, keeping every
// replaced file in a backup directory beside the program, and restarts the program. The backup is emptied
// at the next start, once the restarted program has initialised its gateway. Other OSes are told no.
//
// Every replaced file keeps its old bytes at its target or among the backups until the target holds the new
// file: a record says which target each backup holds, names never serve two targets, and a backup whose
// target has no file is kept.
//
// A file list maps the absolute path of each new file to the path that it replaces, relative to the program
// directory with "\" as separator. Entries are taken in the list's order.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/module.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {

class WindowsUpdater final : public Module {
 public:
  using Module::Module;

  // The backup directory, ".mivoold" inside the program directory.
  std::string get_backup_dirs();

  // Puts each new file in the place of its target: (true), or (false, code, message). Nothing is moved
  // when a new file is missing or a target would leave the program directory. A list that is no table is an
  // argument error.
  Values install_update(const Value& file_list);
  // `install_update`, then a restart of the program when it succeeded.
  Values update(const Value& file_list);
  // A function that replaces at most `batch` files a call and answers (true, files replaced) or (false,
  // code, message); the call that finds the end restarts the program. It owns a copy of the list.
  Values update_iterator(const Value& file_list, int batch);

  // Empties the backup directory: (true), or (false, code, message). A backup whose target no file stands
  // at is the only copy left by a run that was cut off between its two moves, and is kept; so is every
  // backup while the record cannot be read whole.
  Values cleanup();

  void describe(Exports& exports) override;

 private:
  // Which target each backup holds the old file of, as the record in the app's files says. A record that
  // could not be read whole names none, and no backup that stands is reused.
  struct BackupRecord {
    bool whole = true;
    std::map<std::string, std::string> targets;  // Backup name to target.
    // Of the list under way: the targets seen, and the names given to their backups.
    std::set<std::string> listed;
    std::set<std::string> planned;
    bool changed = false;
  };

  std::string program_dir();
  Values refuse_other_os() const;
  std::string plan_backup(BackupRecord& record, const std::string& target);
  Values replace(const std::string& root, const std::string& source, const std::string& target,
                 const std::string& name);
  void restart();
  bool holds_a_replaced_file(const BackupRecord& record, const std::string& backup);
  std::string record_path();
  BackupRecord read_record();
  void write_record(const BackupRecord& record);
};

}  // namespace vuvodez
