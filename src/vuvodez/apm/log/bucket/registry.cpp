/*
 * Turns a kind name into a log bucket: searchers are asked front to back, the first kind found is
 * cached by name, and the caller's parameters are laid over a copy of its defaults before its
 * factory runs. load must run first, since it adds the searcher for the built-in names. The
 * built-in factories capture this registry and pick their formatter through it. Console, cloud and
 * buffer creations all touch a shared bucket, so making one can change the output of a bucket
 * already in use.
 */
#include "vuvodez/apm/log/bucket/registry.h"

#include "vuvodez/apm/log/bucket/buckets.h"
#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"

namespace vuvodez {

BucketRegistry::~BucketRegistry() = default;

void BucketRegistry::load() {
  searchers_.push_back([this](std::string_view name, std::string& error) { return built_in(name, error); });
}

LogFormatter BucketRegistry::formatter_of(const Value& params) {
  const Value format = params["format"];
  return use<ApmLogFormatter>().get_formatter(format.is_nil() ? "text" : to_text(format),
                                              params["color"].is_true());
}

std::optional<BucketKind> BucketRegistry::built_in(std::string_view name, std::string& error) {
  const auto plain = [] { return map({{"format", "text"}, {"color", false}}); };
  if (name == "console") {
    return BucketKind{plain(),
                      [this](const Value&, const Value& params, bool) { return console_bucket(params); }};
  }
  if (name == "cloud") {
    return BucketKind{plain(),
                      [this](const Value&, const Value& params, bool) { return cloud_bucket(params); }};
  }
  if (name == "buffer") {
    // plain() builds a new map on each call, so the fields added here stay out of the other kinds'
    // defaults.
    const Value defaults = plain();
    defaults.set("capacity", 1);
    defaults.set("flush_level", 3);
    return BucketKind{
        defaults, [this](const Value&, const Value& params, bool) {
          // Only the format and colour go on to the target. That target is the shared cloud
          // bucket, so making a buffer also replaces the formatter of the cloud bucket others
          // hold.
          const Value target_params = map({{"format", params["format"]}, {"color", params["color"]}});
          return std::make_shared<BufferBucket>(params, formatter_of(params), cloud_bucket(target_params));
        }};
  }
  if (name == "file") {
    const Value defaults = plain();
    defaults.set("maxline", 1000000);
    defaults.set("maxsize", "100M");
    defaults.set("suffix", "$Y$m$d-$H");
    return BucketKind{defaults, [this](const Value& pattern, const Value& params, bool confined) {
                        return std::make_shared<FileBucket>(sdk(), pattern, params, formatter_of(params),
                                                            confined);
                      }};
  }
  error = concat("no bucket kind named ", name);
  return std::nullopt;
}

std::shared_ptr<LogBucket> BucketRegistry::new_bucket(std::string_view kind, const Value& params,
                                                      bool confined) {
  auto found = kinds_.find(kind);
  if (found == kinds_.end()) {
    std::string errors;
    for (const BucketSearcher& searcher : searchers_) {
      std::string error;
      if (std::optional<BucketKind> made = searcher(kind, error)) {
        // Once cached, a name is settled: a searcher added later cannot replace a kind that has
        // already been created once.
        found = kinds_.emplace(std::string(kind), std::move(*made)).first;
        break;
      }
      if (!errors.empty()) errors += '\n';
      errors += error;
    }
    if (found == kinds_.end()) throw Error(concat("create bucket failed:", kind, "\n\t", errors));
  }
  // Merging into a copy keeps one caller's parameters out of the next bucket. For "file" with
  // maxsize "10M", the merged map has "10M" but still the default maxline of 1000000.
  Value merged = shallow_copy(found->second.default_params);
  if (!merged.is_table()) merged = map();
  if (params.is_table()) {
    for (const auto& [key, value] : params.entries()) merged.put(key, value);
  }
  return found->second.create(merged["file_pattern"], merged, confined);
}

void BucketRegistry::add_bucket_searchers(BucketSearcher searcher) {
  searchers_.insert(searchers_.begin(), std::move(searcher));
}

void BucketRegistry::set_default(const Value& description) {
  // Checked before the assignment, so a refused description leaves the earlier default in place.
  // Whether the type exists shows only when get_default creates the bucket.
  if (!description.is_map() || description["type"].is_nil()) throw Error("expect { type, conf }");
  default_ = description;
}

std::shared_ptr<LogBucket> BucketRegistry::get_default() {
  return new_bucket(to_text(default_["type"]), default_["conf"]);
}

std::shared_ptr<CloudBucket> BucketRegistry::cloud_bucket(const Value& params) {
  if (!cloud_) cloud_ = std::make_shared<CloudBucket>(sdk());
  cloud_->set_up(formatter_of(params));
  return cloud_;
}

std::shared_ptr<ConsoleBucket> BucketRegistry::console_bucket(const Value& params) {
  if (!console_) console_ = std::make_shared<ConsoleBucket>(sdk());
  console_->set_formatter(formatter_of(params));
  return console_;
}

void BucketRegistry::describe(Exports& exports) {
  exports.function("set_default", &BucketRegistry::set_default);
}

}  // namespace vuvodez
