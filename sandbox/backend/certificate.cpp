/*
 * Makes a P-256 key and an X.509 certificate signed with that same key, then exports the
 * certificate as PEM text. The signature covers all the other fields, so signing has to stay the
 * last step.
 */
#include "sandbox/backend/certificate.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "vuvodez/core/error.h"

namespace vuvodez::sandbox {
namespace {

constexpr long kDay = 24 * 60 * 60;

void add_names(X509* certificate, const std::vector<std::string>& host_names) {
  std::string names = "IP:127.0.0.1,DNS:localhost";
  for (const std::string& name : host_names) names += ",DNS:" + name;
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, names.c_str());
  require(extension != nullptr, "a host name does not fit into a certificate");
  X509_add_ext(certificate, extension, -1);
  // X509_add_ext stored a copy, so this one is still ours to free.
  X509_EXTENSION_free(extension);
}

}  // namespace

Certificate::Certificate(const std::vector<std::string>& host_names)
    : key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free), x509(X509_new(), X509_free) {
  X509* const certificate = x509.get();
  X509_set_version(certificate, X509_VERSION_3);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  // Validity starts a day back, which leaves room for a client whose clock runs behind.
  X509_gmtime_adj(X509_getm_notBefore(certificate), -kDay);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 30 * kDay);
  X509_set_pubkey(certificate, key.get());

  X509_NAME* const subject = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("vuvodez sandbox"), -1, -1, 0);
  // The issuer name is copied from the subject, so the subject must be filled in first.
  X509_set_issuer_name(certificate, subject);
  add_names(certificate, host_names);
  require(X509_sign(certificate, key.get(), EVP_sha256()) > 0, "the certificate cannot be signed");
}

std::string Certificate::pem() const {
  const std::unique_ptr<BIO, decltype(&BIO_free)> memory(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_X509(memory.get(), x509.get());
  char* text = nullptr;
  const long size = BIO_get_mem_data(memory.get(), &text);
  // The text points into the BIO's own buffer and is copied here before the BIO is freed.
  return {text, static_cast<size_t>(size)};
}

}  // namespace vuvodez::sandbox
