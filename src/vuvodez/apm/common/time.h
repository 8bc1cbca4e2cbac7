// The package's clocks and its calendar: dates are computed in a fixed zone (UTC+8 by default), never in the
// device's own, on the proleptic Gregorian calendar without leap seconds, before 1970 and before year 1 too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

namespace apm_time {

// Hours east of UTC of the zone that the package writes its dates in.
inline constexpr int64_t TZ = 8;

struct Date {
  int64_t year = 0;  // Astronomical: year 0 precedes year 1.
  int64_t month = 0;
  int64_t day = 0;
  int64_t yday = 0;
  int64_t wday = 0;  // 1 Sunday ... 7 Saturday.
  int64_t hour = 0;
  int64_t min = 0;
  int64_t sec = 0;
};

// The UTC date of unix seconds. An Error when the seconds are out of the calendar's range.
Date date(int64_t unix_seconds);
Date localdate(int64_t unix_seconds, int64_t zone = TZ);
// The unix seconds of a UTC date, from year, month and day and the time of day.
int64_t time(const Date& date);
// As a record: `year` is required, then `yday` or else `month` and `day`; `hour` brings `min` and `sec`.
// A missing field or one that is not a number is an Error that names it.
int64_t time(const Value& record);
// The unix time of a local date in the zone.
int64_t utctime(const Value& record, int64_t zone = TZ);
// "%4d-%02d-%02d %02d:%02d:%02d" of the UTC date, or of the date in zone TZ.
std::string format(int64_t unix_seconds, bool utc);
// The first "Y-M-D h:m:s" (or, without any ":", "Y-M-D") in the text, as a record of numbers; nil otherwise.
Value parse(const Value& text);

Value to_record(const Date& date, Value target = {});

}  // namespace apm_time

class ApmTime final : public Module {
 public:
  using Module::Module;

  // Whole unix seconds of the device's clock.
  int64_t now() const;
  // From the facade's date in milliseconds when it gives one, else `now`.
  int64_t now_utc() const;
  int64_t now_ms() const;
  // Monotonic milliseconds, only for elapsed times.
  double system_clock() const;

  void describe(Exports& exports) override;
};

}  // namespace vuvodez
