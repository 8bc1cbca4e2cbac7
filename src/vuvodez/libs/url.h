// Percent-encoding, query strings and URLs. Everything works on bytes; a blank is always written "%20".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/args.h"
#include "vuvodez/core/value.h"

namespace vuvodez {

class Exports;

struct ParsedUrl {
  std::optional<std::string> scheme;  // In lower case.
  std::string authority;
  std::optional<std::string> userinfo, user, password;
  std::optional<std::string> host;  // In lower case, unless it is an IPv6 literal in brackets.
  std::optional<int64_t> port;
  std::string path;          // Decoded.
  std::string path_ori_str;  // As written, between the authority and any "?" or "#".
  Value query;               // As `parse_query` gives it; never nil.
  std::string query_ori_str;
  std::optional<std::string> fragment;

  Value to_value() const;
};

namespace url {

// Encodes every byte but letters, digits and "_.-~". A line feed is sent as CR LF.
std::string escape(std::string_view text);

// "a=1&b=2" in ascending order of the names. A list gives one entry per item, sorted; an Error when its items
// are tables or mix numbers with texts.
std::string urlencode(const Value& query);
// Like `urlencode`, but a list gives one entry with its items joined by commas.
std::string urlencode2(const Value& query);

// Encodes what may not stand anywhere in a URL.
std::string encode_uri(std::string_view text);
// Turns "+" into a blank and "%XX" into its byte.
std::string decode_uri(std::string_view text);

// Decoded texts by name; the first of a repeated name wins. Names like "a[b]" and "a[]" build nested tables.
// Each byte of `separator` separates.
Value parse_query(std::string_view text, std::string_view separator = "&");

// Never fails: a record with the fields that the text allows.
ParsedUrl parse(std::string_view text);

// The URL, "?" and `urlencode` of the query, whatever either holds.
std::string url_query(std::string_view url, const Value& query);
// The texts joined with "/", and nothing more.
std::string uri_join(Args parts);

void describe(Exports& exports);

}  // namespace url
}  // namespace vuvodez
