// How API statistics name the call behind a URL.
#pragma once

#include <optional>
#include <string_view>

namespace vuvodez {

// Views of the URL.
struct ApiAddress {
  std::string_view domain;
  std::string_view path;  // Without its leading "/", query and fragment.
};

// The domain is the first dotted name of three or more labels that is directly followed by "/", wherever in
// the URL it stands. So a host with a port, or with a single dot, is none.
std::optional<ApiAddress> find_api_address(std::string_view url);

}  // namespace vuvodez
