// Argument and result lists. Both keep nils in place, and read as nil past their end.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "vuvodez/core/value.h"

namespace vuvodez {

class Values;

// A view of the arguments of one call; copy it into Values to keep it.
class Args {
 public:
  Args() = default;
  Args(const Value* first, size_t count) : first_(first), count_(count) {}
  Args(std::initializer_list<Value> values) : Args(values.begin(), values.size()) {}
  Args(const Values& values);

  const Value& operator[](size_t index) const { return index < count_ ? first_[index] : kMissing; }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const Value* begin() const { return first_; }
  const Value* end() const { return first_ + count_; }

  // The arguments from `index` on.
  Args from(size_t index) const;
  // The arguments before the first nil.
  Args until_nil() const;
  Value to_list() const;

 private:
  const Value* first_ = nullptr;
  size_t count_ = 0;
  static const Value kMissing;
};

// The results of a call, or arguments that are kept.
class Values {
 public:
  Values();
  Values(std::initializer_list<Value> values);
  explicit Values(Args args);
  Values(const Values&);
  Values(Values&&) noexcept;
  Values& operator=(const Values&);
  Values& operator=(Values&&) noexcept;
  ~Values();

  // The items of a list.
  static Values of(const Value& list);

  const Value& operator[](size_t index) const { return Args(*this)[index]; }
  // The first result, safe to take from a temporary.
  Value first() const { return (*this)[0]; }
  size_t size() const;
  bool empty() const { return size() == 0; }
  const Value* begin() const;
  const Value* end() const;

  void push(Value value);
  void append(Args args);

 private:
  // Most calls give back a few results: those stay inside, so that returning them allocates nothing.
  static constexpr size_t kInline = 3;
  void clear() noexcept;
  void take(Values&& other) noexcept;
  void reserve(size_t count);

  Value inline_[kInline];
  size_t inline_count_ = 0;
  bool on_heap_ = false;
  std::vector<Value> heap_;
};

}  // namespace vuvodez
