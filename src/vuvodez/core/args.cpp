#include "vuvodez/core/args.h"

#include <algorithm>

namespace vuvodez {

Args::Args(const Values& values) : Args(values.begin(), values.size()) {}

const Value Args::kMissing;

Args Args::from(size_t index) const { return index < count_ ? Args(first_ + index, count_ - index) : Args(); }

Args Args::until_nil() const {
  return {first_, static_cast<size_t>(std::find(begin(), end(), Value()) - first_)};
}

Value Args::to_list() const { return std::vector<Value>(begin(), end()); }

Values::Values() = default;
Values::Values(std::initializer_list<Value> values) : Values(Args(values)) {}
Values::Values(Args args) { append(args); }
Values::Values(const Values& other) { append(other); }
Values::Values(Values&& other) noexcept { take(std::move(other)); }
Values& Values::operator=(const Values& other) {
  if (this != &other) {
    Values copy(other);
    clear();
    take(std::move(copy));
  }
  return *this;
}
Values& Values::operator=(Values&& other) noexcept {
  if (this != &other) {
    clear();
    take(std::move(other));
  }
  return *this;
}
Values::~Values() = default;

void Values::clear() noexcept {
  for (size_t i = 0; i < inline_count_; ++i) inline_[i] = Value();
  inline_count_ = 0;
  heap_.clear();
  on_heap_ = false;
}

void Values::take(Values&& other) noexcept {
  if (other.on_heap_) {
    heap_ = std::move(other.heap_);
    on_heap_ = true;
  } else {
    for (size_t i = 0; i < other.inline_count_; ++i) inline_[i] = std::move(other.inline_[i]);
    inline_count_ = other.inline_count_;
  }
  other.clear();
}

void Values::reserve(size_t count) {
  if (count <= kInline && !on_heap_) return;
  if (!on_heap_) {
    heap_.reserve(std::max(count, 2 * kInline));
    for (size_t i = 0; i < inline_count_; ++i) heap_.push_back(std::move(inline_[i]));
    for (size_t i = 0; i < inline_count_; ++i) inline_[i] = Value();
    inline_count_ = 0;
    on_heap_ = true;
  } else {
    heap_.reserve(count);
  }
}

Values Values::of(const Value& list) {
  Values values;
  values.reserve(list.size());
  for (const Value& item : list.items()) values.push(item);
  return values;
}

size_t Values::size() const { return on_heap_ ? heap_.size() : inline_count_; }
const Value* Values::begin() const { return on_heap_ ? heap_.data() : inline_; }
const Value* Values::end() const { return begin() + size(); }

void Values::push(Value value) {
  if (!on_heap_ && inline_count_ < kInline) {
    inline_[inline_count_++] = std::move(value);
    return;
  }
  reserve(size() + 1);
  heap_.push_back(std::move(value));
}

void Values::append(Args args) {
  if (args.empty()) return;
  if (args.begin() >= begin() && args.begin() < end()) {  // Its own values: copy them first.
    const Values copy(args);
    return append(copy);
  }
  if (!on_heap_ && inline_count_ + args.size() <= kInline) {  // The usual few arguments.
    for (const Value& value : args) inline_[inline_count_++] = value;
    return;
  }
  reserve(size() + args.size());
  for (const Value& value : args) push(value);
}

}  // namespace vuvodez
