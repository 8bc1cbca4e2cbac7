// Callback: a shared callable with identity, built from any typed lambda.
//
//   Callback done = [](bool ok, const Value& result) { ... };
//   done(false, 401, "expired");
//
// A parameter may be Value, bool, an integer, double, Seconds, std::string, std::string_view, Callback,
// std::vector<std::string>, a std::optional of a scalar or text, or a last Args for all that remain. The
// result may be void, Values, a type with `to_value()`, or whatever converts to Value.
//
// bool reads as truthy, and a text parameter also takes a number. Any other mismatch is read leniently by a
// Callback (as 0, "", empty or nullopt), because its arguments come from peers; for an export it is an Error.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "vuvodez/core/args.h"
#include "vuvodez/core/time.h"
#include "vuvodez/core/value.h"

namespace vuvodez {

namespace detail {

enum class Checking { kLenient, kStrict };

struct Function : Node {
  virtual ~Function() = default;
  virtual Values call(Args args) = 0;
};

template <class F>
concept Lambda = requires {
  &F::operator();
};

// A duration crosses as its seconds and a struct as its `to_value()`.
template <class T>
Value to_value(T&& value) {
  using Plain = std::remove_cvref_t<T>;
  if constexpr (requires { value.to_value(); }) {
    return value.to_value();
  } else if constexpr (requires { typename Plain::period; }) {
    return Seconds(value).count();
  } else if constexpr (requires { value.has_value(); }) {
    return value ? to_value(*value) : Value();
  } else {
    return Value(std::forward<T>(value));
  }
}

}  // namespace detail

class Callback {
 public:
  Callback() = default;
  template <detail::Lambda F>
  Callback(F function);

  // Like the constructor, but an argument of the wrong type is an Error.
  template <detail::Lambda F>
  static Callback strict(F function);

  // Calling an empty callback does nothing. The callee may drop the last reference to itself.
  template <class... A>
  Values operator()(A&&... args) const {
    const std::array<Value, sizeof...(A)> values{detail::to_value(std::forward<A>(args))...};
    return apply(Args(values.data(), values.size()));
  }
  Values apply(Args args) const;

  explicit operator bool() const { return !self_.is_nil(); }
  bool operator==(const Callback& other) const { return self_ == other.self_; }

 private:
  friend Value;
  explicit Callback(detail::Function* function);

  Value self_;
};

namespace detail {

enum class Wanted { kAny, kInteger, kNumber, kText, kCallback, kTable };

// The argument at `index` as the wanted kind, or nil where that is tolerated.
Value conform(Args args, size_t index, Wanted wanted, bool may_be_nil, Checking checking);
std::vector<std::string> read_texts(const Value& items);

template <class T>
concept Optional = requires(T t) {
  t.has_value();
};
template <class T>
concept Text = std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>;

template <class T>
constexpr Wanted wanted_for() {
  if constexpr (Optional<T>) return wanted_for<typename T::value_type>();
  if (std::is_same_v<T, bool> || std::is_same_v<T, Value>) return Wanted::kAny;
  if (std::is_integral_v<T>) return Wanted::kInteger;
  if (std::is_floating_point_v<T> || std::is_same_v<T, Seconds>) return Wanted::kNumber;
  if (std::is_same_v<T, Callback>) return Wanted::kCallback;
  return Text<T> ? Wanted::kText : Wanted::kTable;
}

// First half of reading a parameter: a temporary that lives until the call returns.
template <class T>
decltype(auto) hold(Args args, size_t index, Checking checking) {
  if constexpr (std::is_same_v<T, Args>) {
    return args.from(index);
  } else if constexpr (wanted_for<T>() == Wanted::kAny) {
    return args[index];
  } else if constexpr (wanted_for<T>() == Wanted::kInteger) {
    const Value& given = args[index];
    return given.integer() ? given : conform(args, index, Wanted::kInteger, Optional<T>, checking);
  } else {
    constexpr Wanted kWanted = wanted_for<T>();
    constexpr bool kMayBeNil = Optional<T> || kWanted == Wanted::kCallback || kWanted == Wanted::kTable;
    return conform(args, index, kWanted, kMayBeNil, checking);
  }
}

template <class T, class Held>
decltype(auto) read(const Held& held) {
  if constexpr (std::is_same_v<T, Held>) {
    return (held);
  } else if constexpr (Optional<T>) {
    return held.is_nil() ? T() : T(read<typename T::value_type>(held));
  } else if constexpr (std::is_same_v<T, bool>) {
    return held.truthy();
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<T>(held.integer_or(0));
  } else if constexpr (wanted_for<T>() == Wanted::kNumber) {
    return static_cast<T>(held.number_or(0));
  } else if constexpr (std::is_same_v<T, std::string_view>) {
    return held.view();
  } else if constexpr (Text<T>) {
    return held.text();
  } else if constexpr (std::is_same_v<T, Callback>) {
    return held.callback();
  } else {
    static_assert(std::is_same_v<T, std::vector<std::string>>, "no Value converts to this parameter type");
    return read_texts(held);
  }
}

template <class R>
Values to_results(R&& result) {
  if constexpr (std::is_same_v<std::remove_cvref_t<R>, Values>) {
    return std::forward<R>(result);
  } else {
    return {to_value(std::forward<R>(result))};
  }
}

template <class R, class... A>
struct Signature {
  template <class F>
  static Values call(F& function, Args args, Checking checking) {
    return call(function, args, checking, std::index_sequence_for<A...>());
  }
  template <class F, size_t... I>
  static Values call(F& function, [[maybe_unused]] Args args, [[maybe_unused]] Checking checking,
                     std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
      function(read<A>(hold<A>(args, I, checking))...);
      return {};
    } else {
      return to_results(function(read<A>(hold<A>(args, I, checking))...));
    }
  }
};

template <class R, class C, class... A>
Signature<R, std::remove_cvref_t<A>...> signature_of(R (C::*)(A...));
template <class R, class C, class... A>
Signature<R, std::remove_cvref_t<A>...> signature_of(R (C::*)(A...) const);

template <class F>
struct BoundLambda final : Function {
  BoundLambda(F&& f, Checking c) : function(std::move(f)), checking(c) {}
  Values call(Args args) override {
    return decltype(signature_of(&F::operator()))::call(function, args, checking);
  }
  F function;
  Checking checking;
};

}  // namespace detail

template <detail::Lambda F>
Callback::Callback(F function)
    : Callback(new detail::BoundLambda<F>(std::move(function), detail::Checking::kLenient)) {}

template <detail::Lambda F>
Callback Callback::strict(F function) {
  return Callback(new detail::BoundLambda<F>(std::move(function), detail::Checking::kStrict));
}

}  // namespace vuvodez
