// What the resource tests publish and look for.
#pragma once

#include <string>
#include <string_view>

#include "sandbox/backend/resource_publisher.h"
#include "vuvodez/core/value.h"

namespace vuvodez {
class Sdk;
}

namespace vuvodez::test {

// The lower-case hex MD5 of some bytes.
std::string md5_hex(std::string_view bytes);

// Versions of a namespace resource, published as the resource-publishing service does.
using ResVersions = sandbox::ResourcePublisher;

// A folder beside the app-private internal storage root holding "kept.txt": what a save directory that climbs
// out of that root would replace. Empty, and nothing written, when it would not lie in the test's own
// temporary tree.
std::string kept_folder_beside_internal_root(Sdk& sdk);

}  // namespace vuvodez::test
