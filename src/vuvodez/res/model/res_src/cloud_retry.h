// What the cloud resource models share: what a failed download attempt does to the list it downloads, and how
// sizes from the cloud server and the host are read.
#pragma once

#include "vuvodez/core/value.h"

namespace vuvodez {

// True when the attempt's code leaves the list as it is: the codes of the transfer itself (-1006 to -1001,
// and 7000000 up to 8000000) do, except a checksum or size mismatch, which says that the list may be stale.
// Any other code, and one that is no number, has the list fetched or built again.
bool failure_keeps_list(const Value& code);

// A size in bytes that the cloud server, its configuration or the host gives: 0 for one that is no whole
// number from 0 to 2^63 - 1, so that no infinity or negative size reaches a record or a percent.
double cloud_size(const Value& size);

}  // namespace vuvodez
