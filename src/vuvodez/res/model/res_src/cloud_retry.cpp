/*
 * Sorts failure codes into those that keep the file list and those that discard it, and reduces
 * size values to plain numbers.
 */
#include "vuvodez/res/model/res_src/cloud_retry.h"

#include <optional>

#include "vuvodez/core/outside_values.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/constants.h"

namespace vuvodez {

bool failure_keeps_list(const Value& code) {
  const std::optional<int64_t> number = to_number(code).integer();
  if (!number) return false;
  // Tested before the ranges, since a mismatch code inside them would otherwise keep the list.
  if (*number == VUVODEZ_ERROR_CODES::RES_DOWNLOAD_MD5_MISMATCH ||
      *number == DOWNLOAD_ERROR_CODES::DOWNFINISH_FILE_INVALID) {
    return false;
  }
  return (*number >= -1006 && *number <= -1001) || (*number >= 7000000 && *number < 8000000);
}

double cloud_size(const Value& size) { return static_cast<double>(read_size(size).value_or(0)); }

}  // namespace vuvodez
