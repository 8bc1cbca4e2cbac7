/*
 * Addresses are taken apart into base, query and fragment, and put together again with further
 * parameters. The SDK parameters are gathered in one table, with the verification ones added on
 * request, and the merging function then lays that table over the address's own query. The
 * splitting and merging functions use no state of the module, while the gathering ones ask other
 * modules about the device, the package and the account. A separate path turns an iOS
 * authorisation text into a web address.
 */
#include "vuvodez/account/realname/page_addresses.h"

#include <algorithm>
#include <vector>

#include "vuvodez/account/realname/realname_info.h"
#include "vuvodez/account/user_center/account_gateway.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/url.h"
#include "vuvodez/platform/sysinfo.h"
#include "vuvodez/runtime/package_info.h"
#include "vuvodez/runtime/string_utils.h"
#include "vuvodez/vendors/home/kesgames.h"
#include "vuvodez/vendors/home/kesgames_commands.h"
#include "vuvodez/vendors/home/kesgames_config.h"

namespace vuvodez {
namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr int kSdkType = 2;

// A mark that opens the address does not count.
size_t position_of(char mark, std::string_view url) { return url.starts_with(mark) ? kNone : url.find(mark); }

// From `start` up to `other`, if that follows it, or to the end.
std::string section(std::string_view url, size_t start, size_t other) {
  // If `other` is kNone, the length is larger than what remains and substr cuts it at the end of
  // the address.
  return std::string(url.substr(start, other > start ? other - start : kNone));
}

std::string query_of(const UrlParts& parts) { return parts.url_query.value_or("?").substr(1); }

// What stands in the quotes of the last key="...".
std::string_view quoted_value(std::string_view text, std::string_view key) {
  const std::string opening = concat(key, "=\"");
  // The search stops before the last quote, so an opening that is found has a closing quote after
  // it. In app_id="7"&state="x" the key app_id is found at 0; dropping its 8 characters app_id="
  // leaves 7"&state="x", and the cut at the next quote gives 7.
  const size_t position = text.substr(0, text.rfind('"')).rfind(opening);
  if (position == kNone) return {};
  text.remove_prefix(position + opening.size());
  return text.substr(0, text.find('"'));
}

// The value may be escaped already, so only what would add or cut a query item is touched.
std::string escape_separators(std::string_view value) {
  std::string escaped;
  for (const char& c : value) {
    // A percent sign passes through, so a%20b stays as it is, while a&b becomes a%26b. The cast
    // matters where char is signed: the bytes of non-ASCII text would be negative there, fall
    // below the space and be escaped too.
    const bool is_separator = c == '&' || c == '#' || c == '\x7f' || static_cast<unsigned char>(c) <= ' ';
    escaped += is_separator ? "%" + to_upper(to_hex({&c, 1})) : std::string(1, c);
  }
  return escaped;
}

}  // namespace

UrlParts PageAddresses::get_url_parts(std::string_view url) {
  const size_t query = position_of('?', url);
  // Looked for only when there is a query. In h/p#f?a=1 the marks stand at 3 and 5, which gives
  // the base h/p, the fragment #f and the query ?a=1.
  const size_t fragment = query == kNone ? kNone : position_of('#', url);
  // kNone is the largest size_t, so the minimum is the first mark present, or the whole address
  // when there is none.
  UrlParts parts{std::string(trim_end(url.substr(0, std::min(query, fragment)), "/")), {}, {}};
  if (query != kNone) parts.url_query = section(url, query, fragment);
  if (fragment != kNone) parts.url_fragment = section(url, fragment, query);
  return parts;
}

Value PageAddresses::get_query_parameter(std::string_view url, std::string_view key) {
  return url::parse_query(query_of(get_url_parts(url)))[key];
}

std::string PageAddresses::append_query_params(std::string_view url, const Value& params) {
  if (!params.truthy()) return std::string(url);
  const UrlParts parts = get_url_parts(url);

  std::vector<std::string> items, plain_items;
  // Plain items are decoded, merged and escaped again. Items with bracketed names skip all that
  // and come first in the new query, and `params` does not replace them.
  for (const std::string& item : split_string(query_of(parts), "&")) {
    // A name with brackets parses to a table, which has no text form: such an item stays as it stood.
    const bool is_nested = contains_text(url::decode_uri(item.substr(0, item.find('='))), "[");
    (is_nested ? items : plain_items).push_back(item);
  }
  const Value entries = url::parse_query(join(plain_items, "&"));
  entries.update(params);
  for (const Value::Entry& entry : entries.entries()) {
    // Tables and callbacks have no text form that a query could carry, so they are left out.
    if (entry.value.is_table() || entry.value.is_callback()) continue;
    items.push_back(concat(url::escape(to_text(entry.key)), '=', url::escape(to_text(entry.value))));
  }
  return concat(parts.url_base, '?', join(items, "&"), parts.url_fragment.value_or(""));
}

std::string PageAddresses::append_sdk_query_params(std::string_view url, bool need_cas,
                                                   const Value& given_params) const {
  const Value params = table_or_empty(given_params);
  params.set("sdk_type", kSdkType);
  params.set("ver", "2.0");
  params.set("is_support_kespay_auth",
             use<KesgamesConfig>().is_for_orvani() && use<KesgamesCommands>().is_support_kes_auth().truthy());
  if (!on_windows()) {
    using APPID = AccountGateway::APPID;
    params.set("client_id", on_android() ? APPID::FOR_OV_ANROID : APPID::FOR_OV_IOS);
  }
  if (need_cas) add_verification_params(url, params);
  // Laid over last, so an entry of this record replaces one set above under the same key.
  params.update(use<RealnameInfo>().get_realname_ex());
  return append_query_params(url, params);
}

// Works out which way of verifying the page should offer. On Windows the payment app is not looked
// for, so the choice there is id_number.
void PageAddresses::add_verification_params(std::string_view url, const Value& params) const {
  bool is_installed = false;
  if (!on_windows()) {
    is_installed = use<Sysinfo>().is_app_install(on_android() ? "com.kespay.android" : "kespay:");
    params.set("kespaysdk_type", on_android() ? "full" : "pure");
    params.set("is_kespay_installed", is_installed);
  }
  // A parameter missing from the address counts as "false", which leaves the route open; any other
  // text, such as "true", closes it. When it is closed, is_support_kes_auth is not set at all,
  // rather than set to false.
  const bool is_route_open = get_query_parameter(url, "mv_disable_kespay_auth").or_if_nil("false") == "false";
  const bool is_supported = is_route_open && use<KesgamesCommands>().is_support_kes_auth().truthy();
  if (is_route_open) params.set("is_support_kes_auth", is_supported);
  // The payment app is offered when it is installed, the route is open and the commands report
  // support. Installed but with the route closed still gives id_number.
  params.set("realname_type", is_installed && is_supported ? "kespay_auth" : "id_number");
  params.set("client_info", get_cas_client_info());
}

std::string PageAddresses::get_cas_client_info() const {
  const Value package = use<PackageInfo>().get_pkg_info();
  // All seven items are written on every platform, in this order. One without a value keeps its
  // key, as in imei:`, and the last item ends in a backtick like the others.
  const Field items[] = {
      {"machine", package["model"]},
      {"app_name", use<Sysinfo>().app_name()},
      {"os", name_of(os())},
      {"game_id", package["game_id"]},
      {"pzdid", package["pzdid"]},
      on_android() ? Field{"imei", package["imei"]} : Field{"idfa", use<Sysinfo>().idfa()},
      {"client_identity", concat("ov", name_of(os()))},
  };
  std::string text;
  for (const Field& item : items) text += concat(item.key, ':', item.value.or_else(""), '`');
  return text;
}

std::string PageAddresses::get_kes_ios_authinfo(std::string_view auth_info) const {
  std::vector<std::string> items;
  for (const std::string_view key : {"auth_type", "app_id", "scope", "state"}) {
    // The order comes from the list above, not from the text. For auth_type="A"&scope="a b" the
    // query becomes auth_type=A&app_id=&scope=a%20b&state=.
    items.push_back(concat(key, '=', escape_separators(quoted_value(auth_info, key))));
  }
  return concat(settings().payment_app_auth_site, "/auth?", join(items, "&"));
}

void PageAddresses::describe(Exports& exports) {
  exports.function("append_sdk_query_params", &PageAddresses::append_sdk_query_params);
  exports.function("get_cas_client_info", &PageAddresses::get_cas_client_info);
  exports.function("get_kes_ios_authinfo", &PageAddresses::get_kes_ios_authinfo);
  exports.function("append_query_params", &PageAddresses::append_query_params);
  exports.function("get_query_parameter", &PageAddresses::get_query_parameter);
  exports.function("get_url_parts", [](std::string_view url) {
    const UrlParts parts = get_url_parts(url);
    return map(
        {{"url_base", parts.url_base}, {"url_query", parts.url_query}, {"url_fragment", parts.url_fragment}});
  });
}

}  // namespace vuvodez
