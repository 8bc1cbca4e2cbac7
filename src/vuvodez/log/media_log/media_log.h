// Forwards a game's events to the advertising media, by default only once per device and account: the
// media-log service keeps the first sequence value that it saw for each, and only that commit goes on.
#pragma once

#include <optional>
#include <string>

#include "vuvodez/vendors/vendor.h"

namespace vuvodez {

// Needs no initialisation, and is not in the vendor registry.
class MediaLog final : public Vendor {
 public:
  explicit MediaLog(Sdk& sdk);

  // With `only_once` false in the options the event is forwarded at once. Otherwise the service is asked, at
  // most four times, 3 s after each failure. The options go on unchanged; the outcome is only logged.
  void commit_event(const Value& event_name, const Value& params = {}, const Value& options = {}) override;

  void describe(Exports& exports) override;

 private:
  struct Commit {
    std::string event_name;
    Value params;
    Value options;
    std::string seq;
    int retries = 0;
  };

  void confirm(const Commit& commit);
  void on_seqs(const Commit& commit, const Value& seqs);
  void retry(Commit commit);
  // Nothing when a text does not fit its field.
  std::optional<std::string> pack(const Commit& commit) const;
};

}  // namespace vuvodez
