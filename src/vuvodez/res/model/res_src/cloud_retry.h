// What a failed download attempt of a cloud resource model does to the list it downloads.
#pragma once

#include "vuvodez/core/value.h"

namespace vuvodez {

// True when the attempt's code leaves the list as it is: the codes of the transfer itself (-1006 to -1001,
// and 7000000 up to 8000000) do, except a checksum or size mismatch, which says that the list may be stale.
// Any other code, and one that is no number, has the list fetched or built again.
bool failure_keeps_list(const Value& code);

}  // namespace vuvodez
