// Where one owner's domain begins in a host name, by the Public Suffix List: "co.uk" and "github.io" are
// suffixes under which anyone may register, so "a.co.uk" and "b.co.uk" belong to different owners. A name
// that no rule lists ends in a suffix of one label. Names are compared without regard to ASCII case; a
// trailing dot is ignored. An international name is found in its Unicode spelling and in its ASCII one
// ("xn--55qx5d.cn" is "公司.cn"), but not in a mix of the two within one rule.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vuvodez {

// Whether the whole name is a public suffix ("com", "co.uk", "city.kawasaki.jp" is not).
bool is_public_suffix(std::string_view host);

// The public suffix and one label more, in lower case: "example.co.uk" for "www.example.co.uk". Nothing for
// a public suffix itself, an empty name or one with an empty label.
std::optional<std::string> registrable_domain(std::string_view host);

}  // namespace vuvodez
