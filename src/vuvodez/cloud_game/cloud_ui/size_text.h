// How cloud play shows a download's size to the player: the total corrected by the size factor, in MiB with
// three decimals below 1 MiB and one above, and the corrected share downloaded in whole percent.
#pragma once

#include <cstdint>
#include <string>

namespace vuvodez {

struct SizeText {
  std::string total_text;  // Such as "1.5M".
  int64_t percent = 0;
};

// A total that is not above 0 shows 0 percent.
SizeText size_show(double total_size, double downloading_size, double size_fix);

// The figure with that many decimals, as "%.Nf" would write it, in any locale.
std::string fixed_decimals(double figure, int decimals);

}  // namespace vuvodez
