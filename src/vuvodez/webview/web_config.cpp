#include "vuvodez/webview/web_config.h"

#include <algorithm>
#include <optional>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/tables.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/public_suffix.h"
#include "vuvodez/runtime/log.h"

namespace vuvodez {
namespace {

constexpr std::string_view kTag = "base#web_config";

// No domain name ends in a number.
bool is_ip_address(std::string_view host) {
  const std::string_view last_label = host.substr(host.rfind('.') + 1);
  return host.starts_with('[') || std::all_of(last_label.begin(), last_label.end(), is_digit);
}

// Why a listed name would give pages of more than one owner the tokens, or nothing when it does not. A
// suffix (".x") or wildcard ("*.x") covers every host below x, so x must lie within one registrable domain;
// an IP address stands only for itself.
std::optional<std::string_view> listing_fault(std::string_view host) {
  if (host.empty()) return "an empty name would match every page";
  const bool is_pattern = host.starts_with('.') || host.starts_with('*');
  if (!is_pattern && is_ip_address(host)) return std::nullopt;
  std::string_view name = host;
  if (name.starts_with("*.")) name.remove_prefix(2);
  if (name.starts_with('.')) name.remove_prefix(1);
  if (contains_text(name, "*")) return "a wildcard may only stand for the labels below one domain";
  if (!registrable_domain(name)) return "it is wider than one registrable domain";
  return std::nullopt;
}

}  // namespace

void WebConfig::load() {
  add_injection_hosts({settings().game_platform_domain, settings().publishing_label_domain,
                       settings().default_domain, settings().internal_network_domain});
}

Value WebConfig::merge_hosts(const Value& hosts) const {
  Value merged = hosts.is_list() || (hosts.is_table() && hosts.empty()) ? hosts : Value(texts_of(hosts));
  for (const Value& host : white_hosts_.items()) {
    if (!contains(merged, host)) merged.push(host);
  }
  return merged;
}

void WebConfig::add_injection_host(std::string_view host) {
  if (const std::optional<std::string_view> fault = listing_fault(host)) {
    return use<Log>().warn(kTag, "injection host \"", host, "\" refused: ", *fault);
  }
  if (!contains(white_hosts_, host)) white_hosts_.push(host);
}

void WebConfig::add_injection_hosts(const std::vector<std::string>& hosts) {
  for (const std::string& host : hosts) add_injection_host(host);
}

void WebConfig::remove_inject_host(std::string_view host) {
  const std::vector<std::string> hosts = texts_of(white_hosts_);
  white_hosts_.clear();
  for (const std::string& listed : hosts) {
    if (listed != host) white_hosts_.push(listed);
  }
}

void WebConfig::add_own_domain(const Value& injection) const {
  const std::string& domain = settings().default_domain;
  if (!domain.empty() && !injection[domain].truthy()) injection.set(domain, map());
}

void WebConfig::describe(Exports& exports) {
  exports.function("white_hosts", &WebConfig::white_hosts);
  exports.function("merge_hosts", &WebConfig::merge_hosts);
  exports.constant("WHITE_HOST_ARR", white_hosts_);
  describe_changes(exports);
}

void WebConfig::describe_changes(Exports& exports) {
  Exports own = exports.of(*this);
  own.function("add_injection_host", &WebConfig::add_injection_host);
  own.function("add_injection_hosts", &WebConfig::add_injection_hosts);
  own.function("remove_inject_host", &WebConfig::remove_inject_host);
}

void WebConfig::guard_injection(const Value& injection, std::string_view address) const {
  const std::string scheme = to_lower(address.substr(0, address.find("://") + 1));
  if (scheme != "https:" && scheme != "file:") {
    if (!injection.empty())
      use<Log>().warn(kTag, "a page that is not served over HTTPS gets no start-up data");
    return injection.clear();
  }
  std::vector<Value::Entry> kept;
  bool dropped = false;
  for (const Value::Entry& entry : injection.entries()) {
    // A local path matches only a page on disk.
    const bool is_path = entry.key.has_text() && contains_text(entry.key.view(), "/");
    const std::optional<std::string_view> fault = !entry.key.is_text() ? "it is no name"
                                                  : is_path            ? std::nullopt
                                                                       : listing_fault(entry.key.view());
    if (!fault) {
      kept.push_back(entry);
      continue;
    }
    use<Log>().warn(kTag, "injection host \"", entry.key, "\" dropped: ", *fault);
    dropped = true;
  }
  if (!dropped) return;
  injection.clear();
  for (const Value::Entry& entry : kept) injection.set(entry.key.text(), entry.value);
}

Value transparent_injection(const std::vector<std::string>& hosts, const Value& startup_data) {
  Value injection = map();
  for (const std::string& host : hosts) {
    if (!host.empty()) injection.set(host, map({{"transparent", true}, {"startupData", startup_data}}));
  }
  return injection;
}

std::string injection_key_of(std::string_view host) {
  const auto label_end =
      std::find_if(host.begin(), host.end(), [](char c) { return !is_alnum(c) && c != '-'; });
  const std::string_view rest = host.substr(label_end - host.begin());
  const bool keeps_a_domain = rest.starts_with('.') && registrable_domain(rest.substr(1));
  return std::string(keeps_a_domain && !is_ip_address(host) ? rest : host);
}

}  // namespace vuvodez
