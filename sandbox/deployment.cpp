/*
 * Builds the sandbox's settings from a default `Settings`, overwriting the signing keys, the salt
 * values and the other keys; fields not named here keep their defaults, and each call makes a new
 * object.
 */
#include "sandbox/deployment.h"

namespace vuvodez::sandbox {

Settings sandbox_settings() {
  Settings settings;
  settings.mivo_sign_secret =
      "dGhlIHNhbmRib3gncyBhY2NvdW50IHNpZ25pbmcga2V5LCB3aGljaCBwcm90ZWN0cyBub3RoaW5nIGF0IGFsbA==";
  settings.prevent_replay_ag_sign_secret = "sandbox-anti-replay-key.0123456789.not-for-any-real-deployment!!";
  settings.salt_divisors = {7, 11, 13};
  settings.salt_positions = {1, 3, 5};
  settings.salt_text = "sb";
  settings.player_info_version_key = "sandbox.profile!";
  settings.help_center_sign_key = "0fabf4db4fc9e28984e52b5d08b5f9df";
  settings.second_password_key = "sandbox-safebox-key!";
  return settings;
}

}  // namespace vuvodez::sandbox
