// A server certificate that is made on the spot and signs itself.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace vuvodez::sandbox {

struct Certificate {
  // For 127.0.0.1, "localhost" and these names.
  explicit Certificate(const std::vector<std::string>& host_names);

  std::string pem() const;

  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key;
  std::unique_ptr<X509, decltype(&X509_free)> x509;
};

}  // namespace vuvodez::sandbox
