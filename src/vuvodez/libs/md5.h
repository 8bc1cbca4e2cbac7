// MD5 digests and HMAC-MD5 over the host's primitives. A host without them gives "".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

class Crypt;

// One digest of bytes that arrive in blocks. It is spent once finished.
class IncrementalMd5 {
 public:
  explicit IncrementalMd5(const Crypt& crypt);

  void update_md5(std::string_view bytes);
  // The 16 raw bytes; nothing when the object is spent or the host fails.
  std::optional<std::string> finish_md5();
  // The same in lower-case hexadecimal, or "".
  std::string finishhexa();

 private:
  const Crypt* crypt_;
  Value context_;
};

class Md5 final : public Module {
 public:
  using Module::Module;

  // The 16 raw bytes.
  std::string sum(std::string_view bytes) const;
  // 32 lower-case hexadecimal digits.
  std::string sumhexa(std::string_view bytes) const;
  // RFC 2104, in hexadecimal.
  std::string hmacmd5(std::string_view data, std::string_view key) const;
  IncrementalMd5 new_inc_md5() const;

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
