// A public function that can be wrapped at run time (cloud play forwards such calls to the other end).
//
//   Hookable<void(Value, Callback)> pay{this, &Gateway::do_pay};
//
// It is called like a method; arguments left out at the end are value-initialised. Hooks stack, and every
// caller goes through them, inside the SDK too. Parameters and result are of the types a Callback takes.
#pragma once

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "vuvodez/core/callback.h"

namespace vuvodez {

class HookableBase {
 public:
  HookableBase(const HookableBase&) = delete;
  HookableBase& operator=(const HookableBase&) = delete;

  // From now on a call runs hook(replaced function, arguments...) and gives its results.
  void wrap(Callback hook);
  // A call by name: through the hooks, with the arguments checked as for any export.
  Values apply(Args args) const;
  bool is_wrapped() const { return static_cast<bool>(hooked_); }

 protected:
  HookableBase() = default;
  ~HookableBase() = default;
  virtual Values apply_unhooked(Args args) const = 0;

  Callback hooked_;
};

template <class Signature>
class Hookable;

template <class R, class... A>
class Hookable<R(A...)> final : public HookableBase {
 public:
  template <class C, class Method>
  Hookable(C* self, Method method)
      : body_([self, method](A... args) -> R { return (self->*method)(std::forward<A>(args)...); }) {}

  R operator()(A... args) const {
    if (!hooked_) return body_(std::forward<A>(args)...);
    Values packed;
    (pack(packed, args), ...);
    return unpack(hooked_.apply(packed));
  }

  template <class... Given>
  requires(sizeof...(Given) < sizeof...(A)) R operator()(Given&&... given) const {
    using Next = std::remove_cvref_t<std::tuple_element_t<sizeof...(Given), std::tuple<A...>>>;
    return (*this)(std::forward<Given>(given)..., Next{});
  }

 private:
  Values apply_unhooked(Args args) const override {
    return detail::Signature<R, std::remove_cvref_t<A>...>::call(body_, args, detail::Checking::kStrict);
  }

  template <class T>
  static void pack(Values& packed, const T& arg) {
    if constexpr (std::is_same_v<T, Args>) {
      packed.append(arg);
    } else {
      packed.push(detail::to_value(arg));
    }
  }

  static R unpack([[maybe_unused]] Values results) {
    if constexpr (std::is_same_v<R, Values>) {
      return results;
    } else if constexpr (!std::is_void_v<R>) {
      return detail::read<R>(detail::hold<R>(results, 0, detail::Checking::kLenient));
    }
  }

  std::function<R(A...)> body_;
};

}  // namespace vuvodez
