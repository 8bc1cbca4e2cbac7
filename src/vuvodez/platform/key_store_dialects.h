// What each OS contributes to key_store.h.
#pragma once

#include <memory>

#include "vuvodez/platform/key_store.h"

namespace vuvodez {

std::unique_ptr<KeyStore> make_android_key_store(Sdk& sdk);
std::unique_ptr<SPRawKeyStore> make_android_preferences(Sdk& sdk);

std::unique_ptr<KeyStore> make_ios_key_store(Sdk& sdk);
std::unique_ptr<SPRawKeyStore> make_ios_preferences(Sdk& sdk);
KeyValueStore& ios_user_defaults_store(Sdk& sdk);

std::unique_ptr<KeyStore> make_windows_key_store(Sdk& sdk);
std::unique_ptr<SPRawKeyStore> make_windows_preferences(Sdk& sdk);

}  // namespace vuvodez
