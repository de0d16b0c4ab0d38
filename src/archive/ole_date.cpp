#include "archive/ole_date.h"

#include <cmath>
#include <cstdint>

namespace tavik {

namespace {

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
// 100-01-01 and 10000-01-01 as OLE day numbers.
constexpr double kFirstDay = -657434.0;
constexpr double kEndDay = 2958466.0;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, counted
// in 400-year eras of 146097 days, each year starting on 1 March so that the
// leap day falls at its end.
constexpr std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, Clock::LocalTime& t) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
}

// Known when the program is compiled, so no other start-up code can see it unset.
constexpr std::int64_t kOleEpoch = DaysFromCivil(1899, 12, 30);

}  // namespace

double OleDateFromLocalTime(const Clock::LocalTime& t) {
  const std::int64_t days = DaysFromCivil(t.year, t.month, t.day) - kOleEpoch;
  const std::int64_t ms =
      ((static_cast<std::int64_t>(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
  const double fraction = static_cast<double>(ms) / static_cast<double>(kMillisecondsPerDay);
  return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

std::optional<Clock::LocalTime> LocalTimeFromOleDate(double date) {
  if (!std::isfinite(date) || date <= kFirstDay - 1.0 || date >= kEndDay) return std::nullopt;
  const double whole = std::trunc(date);
  std::int64_t days = static_cast<std::int64_t>(whole);
  std::int64_t ms = std::llround(std::fabs(date - whole) * static_cast<double>(kMillisecondsPerDay));
  if (ms >= kMillisecondsPerDay) {  // rounded up to the next midnight
    ms -= kMillisecondsPerDay;
    ++days;
  }
  if (static_cast<double>(days) >= kEndDay) return std::nullopt;
  Clock::LocalTime t;
  CivilFromDays(days + kOleEpoch, t);
  t.millisecond = static_cast<int>(ms % 1000);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.hour = static_cast<int>(ms / 3600000);
  return t;
}

}  // namespace tavik
