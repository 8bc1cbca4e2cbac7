// What the acquire, the legacy login and the bind have in common: a vendor's login result (`outsource`) on
// its way to the gateway, and what its fate does to the stored login entries.
#pragma once

#include <string_view>

#include "vuvodez/core/callback.h"
#include "vuvodez/core/sdk.h"

namespace vuvodez {

class Vendor;

// Whose account is being signed in, and who waits for the result.
struct SignIn {
  bool is_guest() const { return !outsource.truthy(); }

  // Stores the account token under the guest's or the vendor's entry. Gives `info` merged with `pinfo`.
  Value store_token(Sdk& sdk, const Value& token, const Value& pinfo) const;
  // Forgets the entries that the status has made useless, then offers the failure to the vendor. True when
  // the vendor takes it over, so that nobody else is told.
  bool handle_refusal(Sdk& sdk, const Value& status, const Value& body) const;

  Value server = {};  // Of a legacy login only.
  Value region = {};
  Value outsource = {};  // Nil for the guest account.
  Value info = {};
  Callback listener = {};
};

// The adapter that made the result; null when it names none.
Vendor* adapter_of(Sdk& sdk, const Value& outsource);
// Gives the adapter back; an Error that names the vendor when there is none.
Vendor& required_vendor(Vendor* adapter, const Value& vendor_name);

// Why the gateway cannot be sent this vendor result; empty for a sound one.
std::string_view flaw_in(const Value& outsource);
// The fields of a vendor result that a request carries.
Value identity_of(const Value& outsource);
// The request body of an acquire or a legacy login. An Error for an argument of the wrong kind.
Value account_request(Sdk& sdk, const Value& region, const Value& outsource, const Value& token);
// The session that such a request and its reply make.
Value session_record(const Value& request, const Value& reply);

}  // namespace vuvodez
