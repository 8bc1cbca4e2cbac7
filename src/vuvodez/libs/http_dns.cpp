#include "vuvodez/libs/http_dns.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "vuvodez/core/exports.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"
#include "vuvodez/libs/header.h"
#include "vuvodez/libs/security_adapter.h"
#include "vuvodez/libs/url.h"

namespace vuvodez {
namespace {

bool is_ipv4(std::string_view text) {
  const std::vector<std::string> parts = split(text, '.');
  return HttpDns::is_numeric(text) && std::all_of(parts.begin(), parts.end(), [](const std::string& part) {
           return part.size() < 3 || (part.size() == 3 && part <= "255");
         });
}

// How many groups of one to four hexadecimal digits the text is made of.
std::optional<size_t> count_hex_groups(std::string_view text) {
  if (text.empty()) return 0;
  const std::vector<std::string> groups = split(text, ':');
  const bool is_sound = std::all_of(groups.begin(), groups.end(), [](const std::string& group) {
    return !group.empty() && group.size() <= 4 && trim(group, "0123456789abcdefABCDEF").empty();
  });
  return is_sound ? std::optional(groups.size()) : std::nullopt;
}

bool is_ipv6(std::string_view text) {
  constexpr size_t kGroups = 8;
  const size_t gap = text.find("::");
  if (gap == std::string_view::npos) return count_hex_groups(text) == kGroups;
  const auto before = count_hex_groups(text.substr(0, gap)), after = count_hex_groups(text.substr(gap + 2));
  return before && after && *before + *after < kGroups;
}

// The reply comes by plain HTTP and may be a portal's page or a forgery: only addresses may reach a URL.
std::vector<std::string> addresses_in(std::string_view body) {
  std::vector<std::string> addresses;
  for (const std::string& field : split(body, ';')) {
    const std::string_view address = trim(field);
    if (is_ipv4(address) || is_ipv6(address)) addresses.emplace_back(address);
  }
  return addresses;
}

// A host that is written with capitals stays.
std::string with_address(std::string url, const ParsedUrl& parsed, std::string_view address) {
  const std::string& host = *parsed.host;
  const size_t host_at = url.find("//") + 2 + (parsed.userinfo ? parsed.userinfo->size() + 1 : 0);
  if (url.compare(host_at, host.size(), host) == 0) {
    url.replace(host_at, host.size(), is_ipv6(address) ? concat('[', address, ']') : std::string(address));
  }
  return url;
}

}  // namespace

bool HttpDns::is_numeric(std::string_view domain) {
  const std::vector<std::string> parts = split(domain, '.');
  return parts.size() == 4 && std::all_of(parts.begin(), parts.end(), [](const std::string& part) {
           return !part.empty() && std::all_of(part.begin(), part.end(), is_digit);
         });
}

void HttpDns::gethostbyname(std::string_view domain, Callback cb, bool return_list) {
  const auto answer = [cb, return_list](const Addresses& addresses) {
    addresses.empty() ? cb() : cb(return_list ? Value(addresses) : Value(addresses.front()));
  };
  if (is_numeric(domain)) {
    cb(domain);
  } else if (const auto cached = cache_.find(domain); cached != cache_.end()) {
    answer(cached->second);
  } else {
    query(domain, [this, domain = std::string(domain), answer](const Addresses& addresses) {
      if (!addresses.empty()) cache_[domain] = addresses;
      answer(addresses);
    });
  }
}

void HttpDns::prepare(std::string_view url, const Value& params, Callback cb) {
  const Value record = table_or_empty(params);
  record.erase("httpdns");
  const ParsedUrl parsed = url::parse(url);
  const auto go_on = [url = std::string(url), record, parsed, cb](std::optional<std::string> address) {
    if (address)
      Header::of(record).set("Host", parsed.port ? concat(*parsed.host, ':', *parsed.port) : *parsed.host);
    cb(address ? with_address(url, parsed, *address) : url, record);
  };
  parsed.host ? gethostbyname(*parsed.host, go_on) : go_on(std::nullopt);
}

void HttpDns::get(std::string_view url, const Value& params, Callback cb) {
  prepare(url, params, [this, cb](std::string_view target, const Value& record) {
    use<SecurityAdapter>().http_get_adapter_security(target, record, cb);
  });
}

void HttpDns::post(std::string_view url, const Value& params, std::string_view content_type,
                   const Value& body, Callback cb) {
  const Value text = SecurityAdapter::body_to_send(params, content_type, body);
  prepare(url, params,
          [this, type = std::string(content_type), text, cb](std::string_view target, const Value& record) {
            use<SecurityAdapter>().http_post_adapter_security(target, record, type, text, cb);
          });
}

void HttpDns::preload(std::vector<std::string> domains, Callback cb) {
  preload_rest(std::move(domains), {}, std::move(cb));
}

void HttpDns::preload_rest(std::vector<std::string> domains, Answers answers, Callback cb) {
  if (domains.empty()) {
    for (const auto& [domain, addresses] : answers) cache_[domain] = addresses;
    cb();
    return;
  }
  query(domains.back(),
        [this, domains, answers = std::move(answers), cb](const Addresses& addresses) mutable {
          if (!addresses.empty()) answers[domains.back()] = addresses;
          domains.pop_back();
          preload_rest(std::move(domains), std::move(answers), cb);
        });
}

void HttpDns::query(std::string_view domain, std::function<void(Addresses)> done) {
  use<SecurityAdapter>().http_get_adapter_security(
      url::url_query(settings().http_dns_url, map({{"dn", domain}})), map(),
      [done = std::move(done)](const Value& response) {
        done(response["status"] == 200 ? addresses_in(response["body"].text()) : Addresses());
      });
}

void HttpDns::describe(Exports& exports) {
  exports.function("is_numeric", &HttpDns::is_numeric);
  exports.function("gethostbyname", &HttpDns::gethostbyname);
  exports.function("prepare", &HttpDns::prepare);
  exports.function("get", &HttpDns::get);
  exports.function("post", &HttpDns::post);
  exports.function("preload", &HttpDns::preload);
}

}  // namespace vuvodez
