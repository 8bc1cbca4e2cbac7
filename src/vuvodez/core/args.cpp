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
Values::Values(std::initializer_list<Value> values) : values_(values) {}
Values::Values(Args args) : values_(args.begin(), args.end()) {}
Values::Values(const Values&) = default;
Values::Values(Values&&) noexcept = default;
Values& Values::operator=(const Values&) = default;
Values& Values::operator=(Values&&) noexcept = default;
Values::~Values() = default;

Values Values::of(const Value& list) {
  Values values;
  values.values_.reserve(list.size());
  for (const Value& item : list.items()) values.push(item);
  return values;
}

size_t Values::size() const { return values_.size(); }
const Value* Values::begin() const { return values_.data(); }
const Value* Values::end() const { return values_.data() + values_.size(); }
void Values::push(Value value) { values_.push_back(std::move(value)); }
void Values::append(Args args) { values_.insert(values_.end(), args.begin(), args.end()); }

}  // namespace vuvodez
