// Makes log buckets by kind name, with the given parameters laid over the kind's defaults. The console and
// cloud buckets are one object each per Sdk; a creation hands that object out with its formatter replaced.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/apm/log/formatter.h"
#include "vuvodez/apm/log/record.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class CloudBucket;
class ConsoleBucket;

struct BucketKind {
  Value default_params;
  // Takes the file pattern and the parameters; an Error when the bucket cannot be made.
  std::function<std::shared_ptr<LogBucket>(const Value& pattern, const Value& params, bool confined)> create;
};

// A kind by name, or nothing with the reason in `error`.
using BucketSearcher = std::function<std::optional<BucketKind>(std::string_view name, std::string& error)>;

class BucketRegistry final : public Module {
 public:
  using Module::Module;
  ~BucketRegistry() override;

  void load() override;

  // An Error when no searcher knows the kind or the kind refuses the parameters. A bucket made for the
  // package's configuration is `confined`: its files stay inside the working directory.
  std::shared_ptr<LogBucket> new_bucket(std::string_view kind, const Value& params = {},
                                        bool confined = false);
  // Asked before every searcher added earlier.
  void add_bucket_searchers(BucketSearcher searcher);
  // A map with `type` and an optional `conf`; an Error otherwise.
  void set_default(const Value& description);
  std::shared_ptr<LogBucket> get_default();

  std::shared_ptr<CloudBucket> cloud_bucket(const Value& params);
  std::shared_ptr<ConsoleBucket> console_bucket(const Value& params);

  void describe(Exports& exports) override;

 private:
  std::optional<BucketKind> built_in(std::string_view name, std::string& error);
  LogFormatter formatter_of(const Value& params);

  std::vector<BucketSearcher> searchers_;
  std::map<std::string, BucketKind, std::less<>> kinds_;
  Value default_ = map({{"type", "console"}});
  std::shared_ptr<CloudBucket> cloud_;
  std::shared_ptr<ConsoleBucket> console_;
};

}  // namespace vuvodez
