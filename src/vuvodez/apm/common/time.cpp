/*
 * Converts between unix seconds and calendar dates with integer arithmetic on days counted from
 * 0001-01-01. The date function takes seconds apart and the time functions put them together
 * again; a zone is just a shift in hours before the one or after the other. Format and parse do
 * the same for text, and parse yields a record that time accepts. ApmTime reads the clocks and
 * exposes the calendar to the bridge, where loose values are checked before they reach the
 * arithmetic.
 */
#include "vuvodez/apm/common/time.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "vuvodez/core/error.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/core/text.h"
#include "vuvodez/runtime/server_time.h"

namespace vuvodez {
namespace apm_time {
namespace {

// From 0001-01-01 00:00:00 to 1970-01-01 00:00:00.
constexpr int64_t kEpochOffset = 62135596800;
constexpr int64_t kDay = 86400;
constexpr int64_t kWeek = 7 * kDay;
// Far beyond any real date, and far enough from the ends of 64 bits for every step below.
constexpr int64_t kMaxSeconds = 100'000'000'000'000'000;
constexpr int64_t kMaxField = 1'000'000'000'000;
// Years need a tighter bound than other fields: 1e11 years are about 3.15e18 seconds, which fits
// in 64 bits, while 1e12 years would overflow.
constexpr int64_t kMaxYear = 100'000'000'000;
// Days of a common year before each month, with January at index 0. The thirteenth entry is needed
// because date looks up the month after its estimate, which for December is index 12.
constexpr std::array<int64_t, 13> kDaysBefore = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// Division in C++ rounds toward zero, which would put the seconds before an epoch in the wrong
// day. Here floor_div(-1, 86400) is -1 and floor_mod(-1, 86400) is 86399, the last second of the
// day before. Both expect a positive divisor.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t floor_mod(int64_t a, int64_t b) { return a - floor_div(a, b) * b; }

bool is_leap(int64_t year) {
  return (floor_mod(year, 4) == 0 && floor_mod(year, 100) != 0) || floor_mod(year, 400) == 0;
}

// Days from 0001-01-01 to the first day of the year, negative for years before 1. Year 1 gives 0,
// and year 0 gives -365 - 1 + 1 - 1 = -366, as it is a leap year.
int64_t days_before_year(int64_t year) {
  const int64_t y = year - 1;
  return y * 365 + floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400);
}

int64_t checked_field(int64_t value, std::string_view name) {
  const int64_t limit = name == "year" ? kMaxYear : kMaxField;
  if (value > limit || value < -limit) throw Error(concat("field ", name, " is out of range"));
  return value;
}

std::optional<int64_t> field(const Value& record, std::string_view name) {
  const Value value = record[name];
  if (value.is_nil()) return std::nullopt;
  if (!value.is_number() || !std::isfinite(value.number_or(0))) {
    throw Error(concat("field ", name, " expects a number"));
  }
  const double number = value.number_or(0);
  // The size is tested while the number is still a double, because converting one that does not
  // fit in int64_t is undefined. The tighter limit for years is applied by checked_field
  // afterwards.
  if (std::fabs(number) > static_cast<double>(kMaxField))
    throw Error(concat("field ", name, " is out of range"));
  return checked_field(value.integer_or(static_cast<int64_t>(number)), name);
}

int64_t required(const Value& record, std::string_view name) {
  const std::optional<int64_t> value = field(record, name);
  if (!value) throw Error(concat("date record has no ", name));
  return *value;
}

// Counts the days of the year before the month, not the length of the month: March 2024 gives 59 +
// 1 = 60. The range test also guards the table index.
int64_t month_days(int64_t year, int64_t month) {
  if (month < 1 || month > 12) throw Error("field month is out of range");
  return kDaysBefore[month - 1] + (is_leap(year) && month >= 3 ? 1 : 0);
}

}  // namespace

Date date(int64_t unix_seconds) {
  if (unix_seconds > kMaxSeconds || unix_seconds < -kMaxSeconds) throw Error("unix time is out of range");
  const int64_t a = unix_seconds + kEpochOffset;
  int64_t d = floor_div(a, kDay);
  // Peels off cycles of 400, 100, 4 and 1 years, which have 146097, 36524, 1461 and 365 days; the
  // remainder is the day of the year from 0. Only the first division can meet a negative number,
  // and it leaves d at 0 or more for the others.
  const int64_t q400 = floor_div(d, 146097);
  d -= q400 * 146097;
  int64_t q100 = d / 36524;
  // The last day of a 400-year cycle would open a fifth century, as 146096 / 36524 is 4. It
  // belongs to the fourth, hence 3; the clamp on q1 does the same for the last day of a leap year.
  // For 2000-12-31 both apply and leave r at 365, so yday is 366.
  if (q100 == 4) q100 = 3;
  d -= q100 * 36524;
  const int64_t q4 = d / 1461;
  d -= q4 * 1461;
  int64_t q1 = d / 365;
  if (q1 == 4) q1 = 3;
  int64_t r = d - q1 * 365;
  Date out;
  out.year = 1 + 400 * q400 + 100 * q100 + 4 * q4 + q1;
  out.yday = r + 1;
  // February 29 has no place in the common-year table, so it is answered here. Later days of a
  // leap year step back by one to fit the table, after yday has been taken from the unshifted r.
  if (is_leap(out.year) && r == 59) {
    out.month = 2;
    out.day = 29;
  } else {
    if (is_leap(out.year) && r > 59) --r;
    // Months have at most 31 days, so this estimate is either right or one short. For r = 59,
    // March 1 of a common year, it gives 2; the table says that month 3 starts at 59, so m becomes
    // 3 and the day 1.
    int64_t m = r / 31 + 1;
    if (r >= kDaysBefore[m]) ++m;
    out.month = m;
    out.day = r - kDaysBefore[m - 1] + 1;
  }
  // 0001-01-01 was a Monday, so one day is added to make Sunday come out as 1. A value of 0 for a
  // gives 86400 / 86400 + 1 = 2.
  out.wday = floor_mod(a + kDay, kWeek) / kDay + 1;
  const int64_t s = floor_mod(a, kDay);
  out.hour = s / 3600;
  out.min = (s - out.hour * 3600) / 60;
  out.sec = s - out.hour * 3600 - out.min * 60;
  return out;
}

// Shifts the instant and reads the result as if it were UTC: second 0 in zone 8 reads 1970-01-01
// 08:00:00.
Date localdate(int64_t unix_seconds, int64_t zone) {
  checked_field(zone, "zone");
  return date(unix_seconds + zone * 3600);
}

// Ignores yday and wday. The month must be 1 to 12, but the day and the time of day may overrun
// and carry: January 32 is February 1.
int64_t time(const Date& date) {
  const int64_t year = checked_field(date.year, "year");
  int64_t days = days_before_year(year) + month_days(year, date.month) + checked_field(date.day, "day") - 1;
  return days * kDay + checked_field(date.hour, "hour") * 3600 + checked_field(date.min, "min") * 60 +
         checked_field(date.sec, "sec") - kEpochOffset;
}

int64_t time(const Value& record) {
  const int64_t year = required(record, "year");
  int64_t days = days_before_year(year);
  // A yday wins, and month and day are then not even read, so they may be missing or malformed.
  if (const std::optional<int64_t> yday = field(record, "yday")) {
    days += *yday - 1;
  } else {
    const int64_t month = required(record, "month");
    const int64_t day = required(record, "day");
    days += month_days(year, month) + day - 1;
  }
  int64_t seconds = days * kDay;
  // Without an hour the result is midnight, and any min or sec in the record is ignored.
  if (const std::optional<int64_t> hour = field(record, "hour")) {
    seconds += *hour * 3600 + required(record, "min") * 60 + required(record, "sec");
  }
  return seconds - kEpochOffset;
}

// The inverse of localdate: 1970-01-01 08:00:00 in zone 8 is 28800 - 28800 = 0.
int64_t utctime(const Value& record, int64_t zone) {
  return time(record) - checked_field(zone, "zone") * 3600;
}

std::string format(int64_t unix_seconds, bool utc) {
  const Date d = utc ? date(unix_seconds) : localdate(unix_seconds);
  // The range that date accepts keeps years to about ten digits, so the text fits and the size
  // from snprintf is its true length. Short years are padded with spaces, not zeros.
  char text[96];
  const int size = std::snprintf(text, sizeof text, "%4lld-%02lld-%02lld %02lld:%02lld:%02lld",
                                 static_cast<long long>(d.year), static_cast<long long>(d.month),
                                 static_cast<long long>(d.day), static_cast<long long>(d.hour),
                                 static_cast<long long>(d.min), static_cast<long long>(d.sec));
  return std::string(text, size > 0 ? static_cast<size_t>(size) : 0);
}

namespace {

// A run of digits at `at`: its end, or npos when none stands there.
size_t digits_end(std::string_view text, size_t at) {
  size_t end = at;
  while (end < text.size() && is_digit(text[end])) ++end;
  return end == at ? std::string_view::npos : end;
}

// Matches the shape at `at`: digit runs separated by the given bytes. Fills `fields` with the runs.
bool match_at(std::string_view text, size_t at, std::string_view separators,
              std::vector<std::string_view>& fields) {
  // A failed attempt can leave some runs behind, so each attempt starts clean. The runs are views
  // into the text and must not outlive it.
  fields.clear();
  size_t pos = at;
  for (size_t i = 0; i <= separators.size(); ++i) {
    const size_t end = digits_end(text, pos);
    if (end == std::string_view::npos) return false;
    fields.push_back(text.substr(pos, end - pos));
    pos = end;
    if (i == separators.size()) break;
    if (pos >= text.size() || text[pos] != separators[i]) return false;
    ++pos;
  }
  return true;
}

}  // namespace

Value parse(const Value& text) {
  if (!text.is_text()) return {};
  const std::string_view input = text.text();
  // A colon anywhere demands the full six-field shape, so "2024-01-02 at 10:00" gives nil rather
  // than the date alone. Field ranges are not checked: a month of 13 passes here and is refused by
  // time.
  const bool with_time = input.find(':') != std::string_view::npos;
  const std::string_view separators = with_time ? "-- ::" : "--";
  std::vector<std::string_view> fields;
  for (size_t at = 0; at < input.size(); ++at) {
    // A match starts a run of digits, so only its first digit can open one.
    if (!is_digit(input[at]) || (at > 0 && is_digit(input[at - 1]))) continue;
    if (!match_at(input, at, separators, fields)) continue;
    const auto number = [&](size_t i) { return i < fields.size() ? parse_number(fields[i]) : Value(0); };
    return map({{"year", number(0)},
                {"month", number(1)},
                {"day", number(2)},
                {"hour", number(3)},
                {"min", number(4)},
                {"sec", number(5)}});
  }
  return {};
}

Value to_record(const Date& date, Value target) {
  // Fills a map or an empty table; anything else, such as nil or a non-empty list, gives way to a
  // new map, so callers must use the returned value.
  if (!target.is_map() && !(target.is_table() && target.empty())) target = map();
  target.set("year", date.year);
  target.set("month", date.month);
  target.set("day", date.day);
  target.set("yday", date.yday);
  target.set("wday", date.wday);
  target.set("hour", date.hour);
  target.set("min", date.min);
  target.set("sec", date.sec);
  return target;
}

}  // namespace apm_time

int64_t ApmTime::now() const { return sdk().wall_time(); }

int64_t ApmTime::now_utc() const {
  const int64_t ms = use<ServerTime>().system_ms();
  // An answer of 0 or less counts as no clock, and the device's seconds stand in.
  return ms > 0 ? ms / 1000 : now();
}

int64_t ApmTime::now_ms() const {
  const int64_t ms = use<ServerTime>().system_ms();
  return ms > 0 ? ms : now() * 1000;
}

double ApmTime::system_clock() const { return use<ServerTime>().system_clock(); }

namespace {

int64_t whole_seconds(const Value& seconds) {
  if (!seconds.is_number()) throw Error("bad argument: unix seconds expected");
  const double number = seconds.number_or(0);
  // Must come before the cast below, which is undefined for NaN, infinity or a number too large.
  // The fallback rounds down, so for -0.5 it is -1 and not 0.
  if (!std::isfinite(number) || std::fabs(number) > 1e17) throw Error("unix time is out of range");
  return seconds.integer_or(static_cast<int64_t>(std::floor(number)));
}

}  // namespace

void ApmTime::describe(Exports& exports) {
  exports.constant("TZ", apm_time::TZ);
  exports.function("now", &ApmTime::now);
  exports.function("now_utc", &ApmTime::now_utc);
  exports.function("now_ms", &ApmTime::now_ms);
  exports.function("system_clock", &ApmTime::system_clock);
  exports.function("date", [](const Value& seconds, const Value& record) {
    return apm_time::to_record(apm_time::date(whole_seconds(seconds)), record);
  });
  exports.function("localdate", [](const Value& seconds, std::optional<int64_t> zone, const Value& record) {
    return apm_time::to_record(apm_time::localdate(whole_seconds(seconds), zone.value_or(apm_time::TZ)),
                               record);
  });
  exports.function("time", [](const Value& record) { return apm_time::time(record); });
  exports.function("utctime", [](const Value& record, std::optional<int64_t> zone) {
    return apm_time::utctime(record, zone.value_or(apm_time::TZ));
  });
  exports.function(
      "format", [](const Value& seconds, bool utc) { return apm_time::format(whole_seconds(seconds), utc); });
  exports.function("parse", [](const Value& text) { return apm_time::parse(text); });
}

}  // namespace vuvodez
