// A repeating-key XOR stream. The key position carries over from call to call.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vuvodez {

class XORCipher {
 public:
  // An Error for an empty key.
  explicit XORCipher(std::string key);

  std::string encrypt(std::string_view data);
  std::string decrypt(std::string_view data) { return encrypt(data); }

 private:
  std::string key_;
  size_t now_ = 0;
};

}  // namespace vuvodez
