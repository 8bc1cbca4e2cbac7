#include "vuvodez/apm/common/metrics.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "vuvodez/apm/common/utils.h"
#include "vuvodez/apm/config/configurator.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "apm_metrics";
constexpr std::string_view kKeyMark = "____";
constexpr size_t kSortedOnStack = 8;

void append_text(std::string& out, const Value& value) {
  if (value.is_text()) {
    out += value.text();
  } else if (const auto whole = value.integer()) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), *whole).ptr;
    out.append(digits, end);
  } else if (value.is_bool()) {
    out += value.is_true() ? "true" : "false";
  } else {
    out += to_text(value);
  }
}

// Appends `text` with each `from` written as `to`.
void append_replacing(std::string& out, std::string_view text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string_view::npos; at = text.find(from)) {
    out.append(text.substr(0, at)).append(to);
    text.remove_prefix(at + from.size());
  }
  out.append(text);
}

// Calls `each(key, value)` for every label in ascending key order; an integer key counts by its digits.
template <class Each>
void each_label(const Value& labels, Each each) {
  if (!labels.is_table()) return;
  const size_t count = labels.size();
  if (count > kSortedOnStack) {
    std::vector<std::pair<std::string, Value>> sorted;
    for (const auto& [key, value] : labels.entries()) {
      std::string text;
      append_text(text, key);
      sorted.emplace_back(std::move(text), value);
    }
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, value] : sorted) each(std::string_view(key), value);
    return;
  }
  // On the stack, sorted by index: a label set of a few entries costs no allocation.
  std::array<Value, kSortedOnStack> values;
  std::string_view keys[kSortedOnStack];
  char digits[kSortedOnStack][24];  // The text of an integer key.
  size_t order[kSortedOnStack];
  size_t n = 0;
  for (const auto& [key, value] : labels.entries()) {
    values[n] = value;
    if (key.is_text()) {
      keys[n] = key.text();
    } else {
      const auto end = std::to_chars(std::begin(digits[n]), std::end(digits[n]), key.integer_or(0)).ptr;
      keys[n] = std::string_view(digits[n], static_cast<size_t>(end - digits[n]));
    }
    order[n] = n;
    for (size_t i = n; i > 0 && keys[order[i]] < keys[order[i - 1]]; --i) std::swap(order[i], order[i - 1]);
    ++n;
  }
  for (size_t i = 0; i < n; ++i) each(keys[order[i]], values[order[i]]);
}

// The key with "#$#" written "____".
void append_key(std::string& out, std::string_view key) {
  if (key.find(labels_kv_concate_str) == std::string_view::npos) return void(out += key);
  append_replacing(out, key, labels_kv_concate_str, kKeyMark);
}

// The value's text with "|" written "_".
void append_value(std::string& out, const Value& value) {
  if (!value.is_text()) return append_text(out, value);
  const std::string_view text = value.text();
  if (text.find(labels_kvpair_concate_str) == std::string_view::npos) return void(out += text);
  append_replacing(out, text, labels_kvpair_concate_str, "_");
}

}  // namespace

void append_label_hash(std::string& out, const Value& labels) {
  bool is_first = true;
  each_label(labels, [&](std::string_view key, const Value& value) {
    if (!is_first) out += labels_kvpair_concate_str;
    is_first = false;
    append_key(out, key);
    out += labels_kv_concate_str;
    append_value(out, value);
  });
}

LabelPairs label_pairs_of(const Value& labels) {
  LabelPairs pairs;
  each_label(labels, [&](std::string_view key, const Value& value) {
    auto& [key_text, value_text] = pairs.emplace_back();
    append_key(key_text, key);
    append_value(value_text, value);
  });
  return pairs;
}

std::optional<std::string> hash_labels(const Value& labels) {
  if (!labels.is_table()) return std::nullopt;
  std::string out;
  append_label_hash(out, labels);
  return out;
}

// --- Metric ---

void Metric::delete_metric() { owner_.release(name_); }

bool Metric::should_collect() const { return !verbose_ || owner_.is_verbose_on(); }

std::optional<double> Counter::get() const {
  if (should_purge() || !should_collect()) return std::nullopt;
  return count_;
}

void Counter::clear() {
  if (!clearable_) {
    count_ = 0;
  } else if (count_ == 0) {
    ++nil_count_;
  } else {
    nil_count_ = 0;
    count_ = 0;
  }
}

bool Counter::should_purge() const {
  return count_ == 0 && clearable_ && nil_count_ >= MAX_NIL_COUNT_BEFORE_CLEAR;
}

void Gauge::set_calc_func(Callback function, Value args) {
  calc_func_ = std::move(function);
  calc_args_ = std::move(args);
}

std::optional<double> Gauge::get() const {
  if (!should_collect()) return std::nullopt;
  if (!calc_func_) return value_;
  const Value result = owner_.sdk().use<ApmUtils>().exec(calc_func_, calc_args_)[0];
  if (!result.is_number()) return std::nullopt;
  return result.number_or(0);
}

void Aggregate::update(double value) {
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

std::optional<double> Aggregate::get_min() const {
  if (!should_collect()) return std::nullopt;
  return min_;
}

std::optional<double> Aggregate::get_max() const {
  if (!should_collect()) return std::nullopt;
  return max_;
}

std::optional<double> Aggregate::get_avg() const {
  if (!should_collect()) return std::nullopt;
  return count_ == 0 ? 0 : sum_ / count_;
}

std::optional<double> Aggregate::get_count() {
  if (!should_collect()) return std::nullopt;
  if (count_ > 0) nil_count_ = 0;
  return count_;
}

std::optional<AggregateReading> Aggregate::get() {
  if (!should_collect()) return std::nullopt;
  if (count_ == 0) return AggregateReading{};
  nil_count_ = 0;
  return AggregateReading{count_, sum_, min_, max_};
}

void Aggregate::clear() {
  if (count_ == 0) ++nil_count_;
  count_ = sum_ = min_ = max_ = 0;
}

bool Aggregate::should_purge() const {
  return count_ == 0 && clearable_ && nil_count_ >= MAX_NIL_COUNT_BEFORE_CLEAR;
}

// --- Groups ---

template <class M>
bool MetricGroup<M>::has_labels(const Value& labels, std::string_view operation) {
  if (labels.is_table()) return true;
  owner_.sdk().template use<Log>().error(kTag, operation, "| recv nil labels");
  return false;
}

template <class M>
M* MetricGroup<M>::find(const Value& labels) {
  if (!has_labels(labels, "get")) return nullptr;
  scratch_.clear();
  append_label_hash(scratch_, labels);
  const auto found = vector_.find(scratch_);
  return found == vector_.end() ? nullptr : found->second.get();
}

template <class M>
M* MetricGroup<M>::last_member(const Value& labels) const {
  if (!last_member_ || labels.size() != last_labels_.size()) return nullptr;
  size_t i = 0;
  for (const auto& [key, value] : labels.entries()) {
    const auto& [last_key, last_value] = last_labels_[i++];
    if (!(key == last_key) || !(value == last_value)) return nullptr;
  }
  return last_member_;
}

template <class M>
void MetricGroup<M>::remember(const Value& labels, M* member) {
  last_labels_.clear();
  last_member_ = nullptr;
  for (const auto& [key, value] : labels.entries()) {
    if (value.is_table()) return;  // Compared by identity, a table could change under the same hash.
    last_labels_.emplace_back(key, value);
  }
  last_member_ = member;
}

template <class M>
M* MetricGroup<M>::get_or_create_metric(const Value& labels) {
  if (!has_labels(labels, "get_or_create_metric")) return nullptr;
  if (M* member = last_member(labels)) return member;
  M* member = find_or_create(labels);
  if (member) remember(labels, member);
  return member;
}

template <class M>
M* MetricGroup<M>::find_or_create(const Value& labels) {
  scratch_.clear();
  append_label_hash(scratch_, labels);
  if (const auto found = vector_.find(scratch_); found != vector_.end()) return found->second.get();
  constexpr MetricType kType = std::is_same_v<M, Counter> ? MetricType::kCounter
                               : std::is_same_v<M, Gauge> ? MetricType::kGauge
                                                          : MetricType::kAggregate;
  std::shared_ptr<Metric> made = owner_.create_metric(scratch_, kType, true);
  if (!made) return nullptr;
  auto member = std::static_pointer_cast<M>(std::move(made));
  M* raw = member.get();
  labels_.emplace(scratch_, label_pairs_of(labels));
  vector_.emplace(scratch_, std::move(member));
  return raw;
}

template <class M>
void MetricGroup<M>::delete_member(const Value& labels) {
  if (!has_labels(labels, "delete")) return;
  scratch_.clear();
  append_label_hash(scratch_, labels);
  const auto found = vector_.find(scratch_);
  if (found != vector_.end()) forget(found);
}

template <class M>
void MetricGroup<M>::forget(typename Members::iterator member) {
  if (member->second.get() == last_member_) last_member_ = nullptr;
  member->second->delete_metric();
  if (const auto pairs = labels_.find(member->first); pairs != labels_.end()) labels_.erase(pairs);
  vector_.erase(member);
}

template <class M>
const LabelPairs& MetricGroup<M>::label_pairs(std::string_view name) const {
  static const LabelPairs kNone;
  const auto found = labels_.find(name);
  return found == labels_.end() ? kNone : found->second;
}

template <class M>
Value MetricGroup<M>::get_group() {
  const Value out = map();
  for (const auto& [name, member] : vector_) {
    const auto reading = member->get();
    if (!reading) continue;
    if constexpr (std::is_same_v<M, Aggregate>) {
      const Value fields = map({{"count", reading->count}, {"sum", reading->sum}});
      if (reading->min) fields.set("min", *reading->min);
      if (reading->max) fields.set("max", *reading->max);
      out.set(name, fields);
    } else {
      out.set(name, *reading);
    }
  }
  return out;
}

template <class M>
void MetricGroup<M>::clear_members() {
  for (auto it = vector_.begin(); it != vector_.end();) {
    if constexpr (!std::is_same_v<M, Gauge>) it->second->clear();
    const auto next = std::next(it);
    if (it->second->should_purge()) forget(it);
    it = next;
  }
}

template class MetricGroup<Counter>;
template class MetricGroup<Gauge>;
template class MetricGroup<Aggregate>;

std::optional<double> CounterGroup::inc(double num, const Value& labels) {
  Counter* member = get_or_create_metric(labels);
  if (!member) return std::nullopt;
  return member->inc(num);
}

std::optional<double> GaugeGroup::set(double value, const Value& labels) {
  Gauge* member = get_or_create_metric(labels);
  if (!member) return std::nullopt;
  return member->set(value);
}

void AggregateGroup::update(double value, const Value& labels) {
  Aggregate* member = get_or_create_metric(labels);
  if (member) return member->update(value);
  if (owner_.has_warned_missed_update_ || !labels.is_table()) return;
  owner_.has_warned_missed_update_ = true;
  Log& log = owner_.sdk().use<Log>();
  log.warn(kTag, "get_or_create_metric return a nil aggr,update opr is ignored,value:", value);
  log.warn(kTag, labels);
}

// --- The name set ---

bool Metrics::claim(std::string_view name) {
  if (names_.contains(name)) {
    use<Log>().error(kTag, "metric already exists: ", name);
    return false;
  }
  const double cap =
      use<Configurator>().get(CATEGORY_STATS, "max_series_num").number_or(DEFAULT_MAX_SERIES_LIMIT);
  if (static_cast<double>(names_.size()) >= cap) {
    if (exceed_) exceed_->inc();
    return false;
  }
  names_.emplace(name);
  return true;
}

void Metrics::release(std::string_view name) {
  if (const auto found = names_.find(name); found != names_.end()) names_.erase(found);
}

bool Metrics::is_verbose_on() const { return use<Configurator>().get(CATEGORY_STATS, "verbose").is_true(); }

std::shared_ptr<Counter> Metrics::new_counter(std::string_view name, bool clearable, bool verbose) {
  if (!claim(name)) return nullptr;
  return std::make_shared<Counter>(*this, std::string(name), clearable, verbose);
}

std::shared_ptr<Gauge> Metrics::new_gauge(std::string_view name, bool verbose) {
  if (!claim(name)) return nullptr;
  return std::make_shared<Gauge>(*this, std::string(name), verbose);
}

std::shared_ptr<Gauge> Metrics::new_gauge_with_func(std::string_view name, bool verbose, Callback function,
                                                    Value args) {
  std::shared_ptr<Gauge> gauge = new_gauge(name, verbose);
  if (gauge) gauge->set_calc_func(std::move(function), std::move(args));
  return gauge;
}

std::shared_ptr<Aggregate> Metrics::new_aggregate(std::string_view name, bool verbose) {
  if (!claim(name)) return nullptr;
  return std::make_shared<Aggregate>(*this, std::string(name), false, verbose);
}

std::shared_ptr<CounterGroup> Metrics::new_counter_group(std::string_view name) {
  return std::make_shared<CounterGroup>(*this, std::string(name));
}

std::shared_ptr<GaugeGroup> Metrics::new_gauge_group(std::string_view name) {
  return std::make_shared<GaugeGroup>(*this, std::string(name));
}

std::shared_ptr<AggregateGroup> Metrics::new_aggregate_group(std::string_view name) {
  return std::make_shared<AggregateGroup>(*this, std::string(name));
}

std::shared_ptr<Metric> Metrics::create_metric(std::string_view name, MetricType type, bool clearable) {
  if (type == MetricType::kNone || !claim(name)) return nullptr;
  std::string owned(name);
  switch (type) {
    case MetricType::kCounter:
      return std::make_shared<Counter>(*this, std::move(owned), clearable, false);
    case MetricType::kGauge:
      return std::make_shared<Gauge>(*this, std::move(owned), false);
    default:
      return std::make_shared<Aggregate>(*this, std::move(owned), clearable, false);
  }
}

void Metrics::describe(Exports& exports) {
  exports.function("get_series_count", [this] { return static_cast<int64_t>(get_series_count()); });
  exports.function("hash_labels", [](const Value& labels) { return Value(hash_labels(labels)); });
}

}  // namespace vuvodez
