#include "vuvodez/runtime/xor_cipher.h"

#include <utility>

#include "vuvodez/core/error.h"

namespace vuvodez {

XORCipher::XORCipher(std::string key) : key_(std::move(key)) {
  require(!key_.empty(), "key must not be empty");
}

std::string XORCipher::encrypt(std::string_view data) {
  std::string result(data);
  for (char& byte : result) {
    byte = static_cast<char>(byte ^ key_[now_]);
    now_ = (now_ + 1) % key_.size();
  }
  return result;
}

}  // namespace vuvodez
