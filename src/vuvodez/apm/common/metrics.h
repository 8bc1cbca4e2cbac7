// The package's metrics: counters that start again after each collection, gauges, aggregates of count, sum,
// minimum and maximum, and groups that hold one member per label set. All live metrics of one SDK share one
// name set, which keeps names unique and caps the number of series.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vuvodez/apm/common/global.h"
#include "vuvodez/core/module.h"

namespace vuvodez {

class Metrics;

// Idle collections after which a clearable metric is dropped, and the default cap of series.
inline constexpr int MAX_NIL_COUNT_BEFORE_CLEAR = 5;
inline constexpr int DEFAULT_MAX_SERIES_LIMIT = 100;

class Metric {
 public:
  Metric(const Metric&) = delete;
  Metric& operator=(const Metric&) = delete;
  virtual ~Metric() = default;

  const std::string& get_name() const { return name_; }
  MetricType type() const { return type_; }
  bool is_clearable() const { return clearable_; }
  int nil_count() const { return nil_count_; }
  // Frees the name; the object stays usable but no longer counts as a series.
  void delete_metric();
  // A clearable metric without data for five collections in a row.
  virtual bool should_purge() const { return false; }
  // A verbose metric is read only while the statistics' "verbose" setting is on.
  bool should_collect() const { return !verbose_ || is_verbose_on(); }

 protected:
  Metric(Metrics& owner, std::string name, MetricType type, bool clearable, bool verbose)
      : owner_(owner), name_(std::move(name)), type_(type), clearable_(clearable), verbose_(verbose) {}

  bool is_verbose_on() const;

  Metrics& owner_;
  std::string name_;
  MetricType type_;
  bool clearable_;
  bool verbose_;
  int nil_count_ = 0;
};

class Counter final : public Metric {
 public:
  Counter(Metrics& owner, std::string name, bool clearable, bool verbose)
      : Metric(owner, std::move(name), MetricType::kCounter, clearable, verbose) {}

  // Counts also while the counter is not collected.
  double inc(double num = 1) { return count_ += num; }
  // Nothing once idle for five collections, or while not collected.
  std::optional<double> get() const;
  void clear();
  bool should_purge() const override;
  // The count whatever the idle and verbose rules say.
  double count() const { return count_; }

 private:
  double count_ = 0;
};

class Gauge final : public Metric {
 public:
  Gauge(Metrics& owner, std::string name, bool verbose)
      : Metric(owner, std::move(name), MetricType::kGauge, false, verbose) {}

  // Gives the previous value.
  double set(double value = 0) { return std::exchange(value_, value); }
  // From now on `get` asks the function, with these arguments: spread, or one empty list when there are none.
  void set_calc_func(Callback function, Value args = list());
  std::optional<double> get() const;

 private:
  double value_ = 0;
  Callback calc_func_;
  Value calc_args_;
};

struct AggregateReading {
  double count = 0;
  double sum = 0;
  std::optional<double> min;
  std::optional<double> max;
};

class Aggregate final : public Metric {
 public:
  Aggregate(Metrics& owner, std::string name, bool clearable, bool verbose)
      : Metric(owner, std::move(name), MetricType::kAggregate, clearable, verbose) {}

  // Inline, as a group's lookup that precedes it.
  void update(double value) {
    if (!should_collect()) return;
    if (count_ == 0) {
      count_ = 1;
      sum_ = min_ = max_ = value;
      return;
    }
    ++count_;
    sum_ += value;
    min_ = std::min(min_, value);
    max_ = std::max(max_, value);
  }
  std::optional<double> get_min() const;
  std::optional<double> get_max() const;
  std::optional<double> get_avg() const;
  // Marks the metric busy when it has data.
  std::optional<double> get_count();
  // {count, sum, min, max}, or {0, 0} without min and max while empty; marks the metric busy when it has
  // data.
  std::optional<AggregateReading> get();
  void clear();
  bool should_purge() const override;
  double sum() const { return sum_; }

 private:
  double count_ = 0;
  double sum_ = 0;
  double min_ = 0;
  double max_ = 0;
};

// One member per label set, named by the label hash alone: two groups that meet one label set compete for one
// name. A group is no metric and takes no name of its own.
// A member's labels as its name writes them, in ascending key order.
using LabelPairs = std::vector<std::pair<std::string, std::string>>;
// The same as a group's index reads them, to confirm a match.
struct IndexedLabels {
  // In the index only `as_they_stand`: a key that the name writes otherwise changes the order of the labels
  // in the name, and a label table of the texts that it writes has another name.
  IndexedLabels(LabelPairs labels, bool as_they_stand);
  IndexedLabels(IndexedLabels&&) = default;
  ~IndexedLabels();
  struct Pair;
  LabelPairs pairs;
  // Each of `pairs` as a lookup reads its labels, in the order of the table last met.
  std::vector<Pair> read;
  uint64_t hash = 0;  // The index's hash of the whole set.
  bool indexed;
  bool has_long_texts = false;  // Texts that the words read do not stand for.
};

// A member of a group by the hash of its label texts. A free slot's hash is that of no set: its bottom bits
// hold the count of a set's labels, which is never 15 in the index.
inline constexpr uint64_t kFreeSlot = ~uint64_t{0};
struct IndexSlot {
  uint64_t hash = kFreeSlot;
  Metric* member = nullptr;  // Null for a free slot.
  IndexedLabels* labels = nullptr;
  // The labels' words in the order last met and whether they hold long texts, beside the hash (which holds
  // their count): a match is confirmed without going through `labels`.
  const IndexedLabels::Pair* read = nullptr;
  bool has_long_texts = false;
};

// A group's members by their hashes: open addressing over a power of two of slots, at most half full, from
// the slot that the top bits of a hash pick.
struct LabelIndex {
  const IndexSlot* slots;
  size_t mask;  // The number of slots less one.
  int shift;    // 64 less the number of bits that pick a slot.
};
// The index of a group that has none: two free slots, so that a lookup needs no test of its own for that.
inline constexpr std::array<IndexSlot, 2> kNoSlots{};

// The members that lookups have found, by the labels of their tables in the order that the tables hold them:
// from the first label on, each label leads to the labels met after it, so that a lookup compares each label
// as it reads it and knows its member, confirmed, at the end of the one read of the table. A member may be
// reached by the paths of several orders; members are only added to a group or taken out of it, and taking
// one out forgets every path.
class LabelPaths {
 public:
  struct Node;
  struct Edge;

  LabelPaths();
  LabelPaths(const LabelPaths&) = delete;
  LabelPaths& operator=(const LabelPaths&) = delete;
  ~LabelPaths();

  // Never null: a node without labels after it while there are no paths.
  const Node* root() const { return root_; }
  // Adds the path of the labels to their member, unless a key is no text, a value is neither a text, a whole
  // number nor a boolean, there are more labels than a path holds, or the paths hold as many labels as the
  // group's `members` may need.
  void add(const Value& labels, Metric* member, size_t members);
  void clear();

 private:
  const Node* root_;
  std::vector<std::unique_ptr<Node>> nodes_;  // The root first, once there are paths.
  size_t edges_ = 0;
};

template <class M>
class MetricGroup {
 public:
  using Members = std::map<std::string, std::shared_ptr<M>, std::less<>>;

  MetricGroup(Metrics& owner, std::string name) : owner_(owner), name_(std::move(name)) {}
  MetricGroup(const MetricGroup&) = delete;
  MetricGroup& operator=(const MetricGroup&) = delete;

  const std::string& name() const { return name_; }
  // Null without labels, when the name is taken, or at the cap.
  M* get_or_create_metric(const Value& labels);
  // Null when there is no member for these labels.
  M* find(const Value& labels);
  const Members& get_all() const { return vector_; }
  // Empty for a name that is no member.
  const LabelPairs& label_pairs(std::string_view name) const;
  // Takes the member out and frees its name.
  void delete_member(const Value& labels);
  // Each member's reading by name.
  Value get_group();

 protected:
  // Clears every member and purges those idle for five collections.
  void clear_members();
  Metrics& owner_;

 private:
  bool has_labels(const Value& labels, std::string_view operation) {
    return labels.is_table() || refuse_labels(operation);
  }
  // Logs nil labels; false. Out of line, so that a lookup's own path makes no call.
  [[gnu::noinline]] bool refuse_labels(std::string_view operation);
  // Logs labels that hold a table, a function or the like; nothing.
  [[gnu::noinline]] M* refuse_label_kinds(std::string_view operation);
  M* find_or_create(const Value& labels);
  // The same, after a look along the paths and into the index, and the path of the labels to their member
  // kept.
  M* find_further_or_create(const Value& labels);

  // Takes the member out and frees its name; the caller then rebuilds the index.
  void forget(typename Members::iterator member);
  void index(M* member, IndexedLabels& labels);
  void reindex();

  // A label table met lately and its member, valid while the table is unchanged: a game that keeps its label
  // tables finds their members without reading them.
  struct Known {
    WeakTable table;       // Keeps the address from being taken by another table.
    uint64_t changes = 0;  // `changes_of` the table when it was seen.
    M* member = nullptr;
  };
  static constexpr size_t kKnownTables = 8;
  // A group whose lookups keep missing the tables it remembers is given new tables: it stops looking among
  // them, and remembering each, after this many misses in a row, but for one lookup in kLookupsBetweenLooks.
  static constexpr uint64_t kMissesBeforeSkipping = 16;
  static constexpr uint64_t kLookupsBetweenLooks = 1024;
  // The lookup of a table that may be one of the remembered ones.
  M* find_known(const Value& labels);
  // Counts a look among the remembered tables, which found the table there or not, and the lookups until the
  // next one.
  void count_look(bool found);
  // The slot of the table of this identity, or kKnownTables.
  size_t known_slot(const void* identity) const;
  // The lookup of a table that none of the remembered ones is, which it remembers in `slot` (or in turn,
  // for kKnownTables).
  M* find_and_remember(const Value& labels, size_t slot);
  void remember(const Value& labels, size_t slot, M* member);
  std::string name_;
  Members vector_;
  std::map<std::string, IndexedLabels, std::less<>> labels_;
  // Every member found lately by the labels of its tables, and every member by the hash of its label texts.
  LabelPaths paths_;
  std::vector<IndexSlot> index_;
  LabelIndex view_{kNoSlots.data(), kNoSlots.size() - 1, 63};  // The top bit picks one of the two.
  size_t indexed_ = 0;
  std::array<Known, kKnownTables> known_;
  // Apart from the rest, so that a look through every slot reads one cache line.
  std::array<const void*, kKnownTables> known_identities_{};
  size_t next_known_ = 0;
  // Lookups in a row whose table was none of the remembered ones, as they will be at the next look among
  // them, and the lookups until then.
  uint64_t misses_ = 0;
  uint64_t skips_ = 0;
  std::string scratch_;  // The hash of the labels being looked up; keeps its room between calls.
};

class CounterGroup final : public MetricGroup<Counter> {
 public:
  using MetricGroup::MetricGroup;
  // Inline, so that a caller who drops the result builds none.
  std::optional<double> inc(double num, const Value& labels) {
    Counter* member = get_or_create_metric(labels);
    if (!member) return std::nullopt;
    return member->inc(num);
  }
  void clear() { clear_members(); }
};

class GaugeGroup final : public MetricGroup<Gauge> {
 public:
  using MetricGroup::MetricGroup;
  std::optional<double> set(double value, const Value& labels);
};

class AggregateGroup final : public MetricGroup<Aggregate> {
 public:
  using MetricGroup::MetricGroup;
  void update(double value, const Value& labels) {
    if (Aggregate* member = get_or_create_metric(labels)) return member->update(value);
    warn_missed_update(value, labels);
  }
  void clear() { clear_members(); }

 private:
  // Once for the SDK.
  void warn_missed_update(double value, const Value& labels);
};

// Sorted keys, each with "#$#" and the value's text, joined by "|". Nil gives nullopt, and so does a key or
// value that is not a text, number or boolean: a table or a function has no text of its own to name it by.
std::optional<std::string> hash_labels(const Value& labels);
// The same into `out`, which keeps its room: no allocation once it has grown. False for such a key or value.
bool append_label_hash(std::string& out, const Value& labels);
LabelPairs label_pairs_of(const Value& labels);

class Metrics final : public Module {
 public:
  using Module::Module;

  std::shared_ptr<Counter> new_counter(std::string_view name, bool clearable = false, bool verbose = false);
  std::shared_ptr<Gauge> new_gauge(std::string_view name, bool verbose = false);
  std::shared_ptr<Gauge> new_gauge_with_func(std::string_view name, bool verbose, Callback function,
                                             Value args = list());
  // Not clearable.
  std::shared_ptr<Aggregate> new_aggregate(std::string_view name, bool verbose = false);
  std::shared_ptr<CounterGroup> new_counter_group(std::string_view name);
  std::shared_ptr<GaugeGroup> new_gauge_group(std::string_view name);
  std::shared_ptr<AggregateGroup> new_aggregate_group(std::string_view name);
  // A single metric of that type; a gauge made this way is never verbose.
  std::shared_ptr<Metric> create_metric(std::string_view name, MetricType type, bool clearable);

  size_t get_series_count() const { return names_.size(); }
  void register_exceed_max_series_counter(std::shared_ptr<Counter> counter) { exceed_ = std::move(counter); }
  bool contains(std::string_view name) const { return names_.contains(name); }

  void describe(Exports& exports) override;

 private:
  friend Metric;
  template <class M>
  friend class MetricGroup;
  friend AggregateGroup;

  // Takes the name, or refuses it (taken, or the cap reached).
  bool claim(std::string_view name);
  void release(std::string_view name);
  bool is_verbose_on() const;

  std::set<std::string, std::less<>> names_;
  std::shared_ptr<Counter> exceed_;
  bool has_warned_missed_update_ = false;
};

}  // namespace vuvodez
