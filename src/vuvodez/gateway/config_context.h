// What every configuration query tells of the client: the device, the game, the account and the role.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class ConfigContext final : public Module {
 public:
  using Module::Module;

  // Keeps the account and the role up to date from the gateway's topics. Call it once.
  void follow_session();

  // The live `contextInfo`, built at first use.
  const Value& context();
  // The next use builds it again, without a role.
  void reset();

  // Both are nil until they are known.
  const Value& account() const { return account_; }
  const Value& role() const { return role_; }
  // Live: namespace to the extra information of whoever reads it.
  const Value& ex_infos() const { return ex_infos_; }

 private:
  struct AccountIds {
    Value uid = "", pid = "", platform = "";
  };

  void complete_device(const Value& device, const Value& pkg_info) const;
  void on_login(const Value& user);
  void set_role(const Value& player);

  Value context_;
  Value account_;
  Value role_;
  AccountIds ids_;
  Value ex_infos_ = map();
};

}  // namespace vuvodez
