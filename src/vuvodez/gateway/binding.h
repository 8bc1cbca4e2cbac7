// Links a further vendor account to the current account, and looks up the accounts of a platform login. A
// bind ends with the account it binds: after a logout its reply changes no stored login.
#pragma once

#include "vuvodez/core/module.h"

namespace vuvodez {

class AccountBinding final : public Module {
 public:
  using Module::Module;

  // Has the vendor authorise, then binds. The result goes to the bind listener. A conflict is overruled by
  // calling its `continue` with the current account's token; any other token ends the bind silently.
  void bind(const Value& vendor_name);
  // Binds what the vendor has authorised, and keeps the stored login entries in step.
  void bind_authorised(const Value& token, const Value& outsource, const Value& info, bool force = false);

  // The request alone. `cb` is {success(reply), conflict(conflict), error(status)}.
  void bind_base(const Value& token, const Value& outsource, const Value& force, const Value& cb);
  // `cb` is {success(tokens), error(status)}.
  void query(const Value& server, const Value& region, const Value& outsource, const Value& cb);

  void describe(Exports& exports) override;

 private:
  struct Bind;

  void send(const Value& token, bool force, const Bind& bind);
  void on_success(const Bind& bind, const Value& token);
  void on_conflict(const Bind& bind, const Value& conflict);
  void on_error(const Bind& bind, const Value& status);
};

}  // namespace vuvodez
