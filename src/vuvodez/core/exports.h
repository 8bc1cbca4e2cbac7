// How the host bridge, the page bridge and the cloud peer reach typed methods by name.
//
// The Catalog knows which classes stand behind each dotted module name. At the first look at a name it builds
// those classes, and no others, and has each `describe` itself into that name's ExportTable.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "vuvodez/core/callback.h"
#include "vuvodez/core/module.h"

// A field of a constant table that is named after the constant: map({VUVODEZ_NAMED(CODE_NO_LOGIN), ...}).
#define VUVODEZ_NAMED(constant) \
  ::vuvodez::Field { #constant, constant }

namespace vuvodez {

class HookableBase;

// The members of one module by dotted path, such as "pay" or "Toast.show".
class ExportTable {
 public:
  struct Member {
    Callback function;
    Callback getter;
    HookableBase* hookable = nullptr;
  };

  // Empty when the path names no function. It may lead through a variable's maps.
  Callback function(std::string_view path) const;
  // The value of a variable or a function; a group reads as a map of its members. Nil when there is none.
  Value variable(std::string_view path) const;
  bool has(std::string_view path) const;
  // In ascending order.
  std::vector<std::string> function_paths() const;
  std::vector<std::string> variable_paths() const;

  // Adds or replaces a member.
  void set(std::string path, Member member);
  // Wraps a Hookable (see hookable.h); an Error for any other path.
  void hook(std::string_view path, Callback hook);

 private:
  std::map<std::string, Member, std::less<>> members_;
};

// What a module describes itself to. Parameter and result types are those of callback.h; a wrong argument is
// an Error. So take Value, or a std::optional, where an absent or odd argument has an answer of its own.
class Exports {
 public:
  Exports(ExportTable& table, std::string prefix, Module* self);

  // A method of the describing module.
  template <class R, class C, class... A>
  void function(std::string_view name, R (C::*method)(A...)) {
    function(name, [self = self<C>(), method](A... args) -> R {
      return (self->*method)(std::forward<A>(args)...);
    });
  }
  template <class R, class C, class... A>
  void function(std::string_view name, R (C::*method)(A...) const) {
    function(name, [self = self<C>(), method](A... args) -> R {
      return (self->*method)(std::forward<A>(args)...);
    });
  }
  // A free function.
  template <class R, class... A>
  void function(std::string_view name, R (*free)(A...)) {
    function(name, [free](A... args) -> R { return free(std::forward<A>(args)...); });
  }
  template <detail::Lambda F>
  void function(std::string_view name, F lambda) {
    function(name, Callback::strict(std::move(lambda)));
  }
  void function(std::string_view name, Callback callback);
  void function(std::string_view name, HookableBase& hookable);

  // A constant, or a table that is shared live.
  void constant(std::string_view name, Value value);
  // A field that changes: the getter runs at every read.
  void variable(std::string_view name, Callback getter);

  // For the members below "name.".
  Exports group(std::string_view name) const;
  // The same place, for the methods of another module.
  Exports of(Module& other) const;
  // Has another module describe itself here.
  void include(Module& other) const;

 private:
  template <class C>
  C* self() const {
    return &dynamic_cast<C&>(*self_);
  }

  ExportTable& table_;
  std::string prefix_;
  Module* self_;
};

class Catalog {
 public:
  using Describe = std::function<void(Sdk&, Exports&)>;

  explicit Catalog(Sdk& sdk);
  ~Catalog();

  // Puts the class's exports under the module name (given without the root), or under a group inside it.
  // Several classes may share a name.
  template <class T>
  void add(std::string_view name, std::string_view group = {}) {
    add(name, group, [](Sdk& sdk) -> Module& { return sdk.use<T>(); });
  }
  // For a module of free functions and constants.
  void add(std::string_view name, Describe describe);
  // A second name for a module.
  void alias(std::string_view alias, std::string_view name);

  // Loads the module at first use; null when none is compiled in under that name. A failing load throws.
  ExportTable* find(std::string_view name);
  // In ascending order, without aliases.
  std::vector<std::string> names() const;
  // The second names, in ascending order.
  std::vector<std::string> aliases() const;

 private:
  struct Listing;
  void add(std::string_view name, std::string_view group, Module& (*module)(Sdk&));
  std::shared_ptr<Listing> listing(std::string_view name);

  Sdk& sdk_;
  std::map<std::string, std::shared_ptr<Listing>, std::less<>> listings_;
};

}  // namespace vuvodez
