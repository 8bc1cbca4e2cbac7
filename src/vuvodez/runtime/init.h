// The game's entry to the SDK: configure it, register the components the game wants, initialise them.
//
//   Init& init = sdk.use<Init>();
//   init.config("p10001", map({{"region", "sg"}}));
//   init.quarvel(vendors, listeners).tesh().push(handlers).init();
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vuvodez/core/module.h"

namespace vuvodez {

class ExportTable;

// The environments that components tell apart. `config` accepts any text.
namespace ENV {
inline constexpr std::string_view DEBUG = "debug";
inline constexpr std::string_view RELEASE = "release";
inline constexpr std::string_view PRE_RELEASE = "pre_release";
}  // namespace ENV

class Init final : public Module {
 public:
  using Module::Module;
  void load() override;

  // Each setting comes from the parameters, else from the package meta file, else from its default; a second
  // call starts afresh. An Error when the meta file cannot be read or the product code is not a text.
  void config(const Value& product_code = {}, const Value& params = {});

  // Each loads its component at once and keeps the arguments for `init`, in place of earlier ones.
  Init& quarvel(const Value& vendors, const Value& listeners) { return add("quarvel", {vendors, listeners}); }
  Init& tesh() { return add("tesh", {}); }
  Init& launcher(const Value& options = {}) { return add("launcher", {options}); }
  Init& friends() { return add("friend", {}); }
  Init& favor() { return add("favor", {}); }
  Init& chat(const Value& handlers, const Value& auto_login = {}, const Value& retry_count = {}) {
    return add("chat", {handlers, auto_login, retry_count});
  }
  Init& account_chat(const Value& handlers) { return add("account_chat", {handlers}); }
  Init& push(const Value& handlers) { return add("push", {handlers}); }
  Init& block() { return add("block", {}); }
  Init& age() { return add("age", {}); }

  // Opens the logs and initialises the components in the order of their registration. A component that
  // throws ends the walk.
  void init();

  void subscribe(std::string_view topic, Callback handler);
  std::string env() const { return env_; }
  bool is_module_registered(std::string_view chain_name) const;
  // Whether the component is registered and `init` has not run since, so that it will initialise it.
  bool will_initialise(std::string_view chain_name) const;
  // Nil before the first `config`.
  Value get_public_product_code() const { return product_code_; }

  void describe(Exports& exports) override;

 private:
  struct Registration {
    std::string chain_name;
    ExportTable* module;
    Values arguments;
  };

  Init& add(std::string_view chain_name, Args arguments);
  ExportTable& load_module(std::string_view name) const;
  void inject_extension(const Registration& component) const;
  void configure_overseas(const Value& params, const Value& meta);
  void set_if_given(std::string_view key, const Value& value, std::string_view log_text);
  Value functions() const;

  std::vector<Registration> registrations_;
  bool has_run_init_ = false;
  std::string env_{ENV::RELEASE};
  Value product_code_;
};

}  // namespace vuvodez
