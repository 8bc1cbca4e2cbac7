// Builds the addresses of the compliance pages. Exported beside the popup handler, under its name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

struct UrlParts {
  std::string url_base;                     // Without one trailing "/".
  std::optional<std::string> url_query;     // With its "?".
  std::optional<std::string> url_fragment;  // With its "#".
};

class PageAddresses final : public Module {
 public:
  using Module::Module;

  // Merges in what a page must know about the SDK, and with `need_cas` about the device and the ways to
  // verify. `params` receives those additions.
  std::string append_sdk_query_params(std::string_view url, bool need_cas, const Value& params = {}) const;
  // "machine:...`app_name:...`", and so on.
  std::string get_cas_client_info() const;
  // The payment app's web authorisation address for the key="value" items of an iOS authorisation text. A
  // missing key has an empty value.
  std::string get_kes_ios_authinfo(std::string_view auth_info) const;

  // The query and the fragment may stand in either order. Without a query, a fragment is part of the base.
  static UrlParts get_url_parts(std::string_view url);
  // Lays `params` over the address's own query and puts the fragment last. Nil leaves the address as it is.
  static std::string append_query_params(std::string_view url, const Value& params);
  // The decoded value, or nil.
  static Value get_query_parameter(std::string_view url, std::string_view key);

  void describe(Exports& exports) override;

 private:
  void add_verification_params(std::string_view url, const Value& params) const;
};

}  // namespace vuvodez
