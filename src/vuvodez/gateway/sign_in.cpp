/*
 * Turns a vendor's login result into a gateway request, the request and its reply into a session
 * record, and the outcome into changes of the stored login entries. account_request raises the
 * flaws that flaw_in names. After a success store_token saves the token; after a refusal
 * handle_refusal drops useless entries and offers the failure to the vendor's adapter, with a
 * callback that leads back to store_token.
 */
#include "vuvodez/gateway/sign_in.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/text.h"
#include "vuvodez/gateway/requests.h"
#include "vuvodez/gateway/session.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/vendors/registry.h"

namespace vuvodez {

Value SignIn::store_token(Sdk& sdk, const Value& token, const Value& pinfo) const {
  Session& session = sdk.use<Session>();
  if (is_guest()) {
    // A reply without a token leaves the stored guest token in place.
    if (token.has_text()) session.MIVO_TOKEN.set(token);
    return pinfo;
  }
  Vendor* adapter = adapter_of(sdk, outsource);
  const Value merged = adapter && adapter->has(VendorOp::merge_info) ? adapter->merge_info(info, pinfo)
                                                                     : Vendor::merge_helper(info, pinfo);
  // The pid goes into outsource before the entry is built, so the stored login carries it.
  outsource.set("pid", merged["pid"]);
  session.VENDOR_LOGIN.set(map({{"server", server},
                                {"region", region},
                                {"token", token},
                                {"outsource", outsource},
                                {"info", merged}}));
  return merged;
}

bool SignIn::handle_refusal(Sdk& sdk, const Value& status, const Value& body) const {
  Session& session = sdk.use<Session>();
  // A refused token costs only the entry that this sign-in uses. A refused account blanks
  // LAST_LOGIN and drops VENDOR_LOGIN, even when a guest is signing in. Other statuses leave the
  // entries alone.
  if (status == gateway_status::kTokenRefused) {
    (is_guest() ? session.MIVO_TOKEN : session.VENDOR_LOGIN).remove();
  } else if (gateway_status::is_account_refused(status.integer_or(0))) {
    session.LAST_LOGIN.set("");
    session.VENDOR_LOGIN.remove();
  }

  Vendor* adapter = adapter_of(sdk, outsource);
  if (!adapter) return false;
  // The callback copies this SignIn, so the adapter may call it after the object is gone.
  const Callback update_token = [&sdk, self = *this](const Value& token, const Value& pinfo) {
    return self.store_token(sdk, token, pinfo);
  };
  const Value failure = map({{"outsource", outsource},
                             {"info", info},
                             {"update_token", update_token},
                             {"direct_cb", listener},
                             {"region", region},
                             {"server", server},
                             {"body", body}});
  return adapter->login_fail(status, failure, {});
}

Vendor* adapter_of(Sdk& sdk, const Value& outsource) {
  return sdk.use<VendorRegistry>().get(VendorRegistry::get_vendor_name(outsource).text());
}

Vendor& required_vendor(Vendor* adapter, const Value& vendor_name) {
  if (!adapter) fail(concat("vendor ", vendor_name, " not found"));
  return *adapter;
}

std::string_view flaw_in(const Value& outsource) {
  if (!outsource.is_table()) return "outsource should be table";
  // A table without a platform passes whatever its ptoken is, while one that holds only a platform
  // is refused.
  const bool lacks_token = outsource["platform"].truthy() && !outsource["ptoken"].is_text();
  return lacks_token ? "platform set, outsource.ptoken should be string" : "";
}

Value identity_of(const Value& outsource) {
  const Value identity = map();
  for (const std::string_view field : {"platform", "ptoken", "pid", "with", "with_account", "ext"}) {
    identity.set(field, outsource[field]);
  }
  return identity;
}

Value account_request(Sdk& sdk, const Value& region, const Value& outsource, const Value& token) {
  const Value product = sdk.use<GatewayRequests>().product();
  // Without a region the product stands in: product "p" and a nil region send region "p". The
  // check below therefore sees the value after this fallback.
  const Value request = map({{"game", product}, {"region", region.or_else(product)}, {"token", token}});
  require(request["region"].is_text(), "region should be string");
  const std::string_view flaw = flaw_in(outsource);
  require(flaw.empty(), flaw);
  require(token.is_nil() || token.is_text(), "token should be string");

  request.update(identity_of(outsource));
  request.set("guest", outsource["guest"]);
  request.set("appname", outsource["appname"]);
  request.set("pkg_info", sdk.use<PackageInfo>().get_pkg_info());
  return request;
}

// The token comes from the reply, not from the request, whose token is the one that was sent. The
// pid, with and with_account also come from the reply, in its pinfo, though the request has fields
// of the same names. account_request sets no server, so a caller that has one must add it to the
// request first.
Value session_record(const Value& request, const Value& reply) {
  const Value record = map();
  for (const std::string_view field : {"game", "server", "region", "platform", "ptoken", "ext", "guest"}) {
    record.set(field, request[field]);
  }
  for (const std::string_view field : {"token", "uid", "pinfo"}) record.set(field, reply[field]);
  for (const std::string_view field : {"pid", "with", "with_account"})
    record.set(field, reply["pinfo"][field]);
  return record;
}

}  // namespace vuvodez
