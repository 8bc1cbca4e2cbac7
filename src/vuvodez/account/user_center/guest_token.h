// `user_center.ulto_token_manager`: the token that names this device, or this installation, to the guest
// service. It is the whole credential of a guest: neither it nor its parts are ever logged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class GuestToken final : public Module {
 public:
  using Module::Module;

  // Must run before the account centre's `init`, whose success gives an installation its pid. Acts once.
  void init();

  // cb(token), built afresh with the server's time; cb(nil) on iOS and Windows while there is no pid.
  void get_token(Callback cb);
  // The stored ids stay: the next token differs only in its time.
  void clear_token();

  // Base64 of: version (1 unless given), pid, server time, ext. Nothing for a pid or ext over 255 bytes.
  std::optional<std::string> build_ulto_token(std::string_view pid, std::string_view ext,
                                              std::optional<int> ver = {}) const;
  // The same with a time of the caller's (whole seconds since 1970).
  std::optional<std::string> build_ulto_token_at(std::string_view pid, int64_t time, std::string_view ext,
                                                 std::optional<int> ver = {}) const;

  void describe(Exports& exports) override;

 private:
  bool is_initialised_ = false;
};

}  // namespace vuvodez
