#pragma once
// OLE Automation dates, the form of StartedAt in an archive header: days since
// 1899-12-30 00:00 as a double, the fraction being the time of day. Before
// that day the whole part counts back and the fraction still counts forward
// (-1.25 is 1899-12-29 06:00).

#include <optional>

#include "archive/ports.h"

namespace tavik {

double OleDateFromLocalTime(const Clock::LocalTime& t);

// The date and time of an OLE date, to the nearest millisecond. None for a
// value that is not a number or lies outside the years 100 to 9999, as a
// damaged file may hold.
std::optional<Clock::LocalTime> LocalTimeFromOleDate(double date);

}  // namespace tavik
