/*
 * Checks the conversion between calendar time and a day count held in a double, in both
 * directions. A table of exact pairs fixes the scale. The later tests cover the time of day, round
 * trips, the carry at midnight and both ends of the accepted range. Times are compared as text, so
 * a mismatch prints as a readable date.
 */
#include "archive/ole_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace tavik {
namespace {

using T = Clock::LocalTime;

std::string Text(const T& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.millisecond);
  return buf;
}

struct Known {
  T time;
  double date;
};

// Each value worked out by hand from the day count since 1899-12-30.
const std::vector<Known> kKnown = {
    {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
    {{1899, 12, 31, 0, 0, 0, 0}, 1.0},
    {{1900, 1, 1, 0, 0, 0, 0}, 2.0},
    {{1900, 3, 1, 0, 0, 0, 0}, 61.0},  // 1900 has no 29 February
    {{1970, 1, 1, 0, 0, 0, 0}, 25569.0},
    {{2000, 1, 1, 0, 0, 0, 0}, 36526.0},
    {{2000, 2, 29, 6, 0, 0, 0}, 36585.25},
    {{2026, 12, 18, 12, 0, 0, 0}, 46374.5},
    {{2024, 2, 29, 18, 0, 0, 0}, 45351.75},
    {{9999, 12, 31, 0, 0, 0, 0}, 2958465.0},
    {{1899, 12, 29, 6, 0, 0, 0}, -1.25},  // before the epoch the fraction counts forward
};

TEST(OleDateTest, KnownDates) {
  for (const Known& k : kKnown) {
    // Exact equality works here because the fractions in the table are quarters of a day, which a
    // double holds without rounding.
    EXPECT_EQ(OleDateFromLocalTime(k.time), k.date) << Text(k.time);
    const std::optional<T> back = LocalTimeFromOleDate(k.date);
    ASSERT_TRUE(back.has_value()) << k.date;
    EXPECT_EQ(Text(*back), Text(k.time)) << k.date;
  }
}

TEST(OleDateTest, TimeOfDayIsTheFraction) {
  const struct {
    T time;
    double fraction;
  } cases[] = {
      {{2023, 7, 14, 13, 45, 30, 250}, (13 * 3600 + 45 * 60 + 30.25) / 86400.0},
      {{2023, 7, 14, 23, 59, 59, 999}, (86400 - 0.001) / 86400.0},
      {{2023, 7, 14, 0, 0, 1, 0}, 1 / 86400.0},
  };
  const double day = OleDateFromLocalTime({2023, 7, 14, 0, 0, 0, 0});
  EXPECT_EQ(day, 45121.0);
  // The tolerance of 1e-9 day is about 0.09 ms, so an error of one millisecond (about 1.16e-8 day)
  // still fails, while the rounding of doubles near 45121 (steps of about 7e-12) passes.
  for (const auto& c : cases) EXPECT_NEAR(OleDateFromLocalTime(c.time) - day, c.fraction, 1e-9) << Text(c.time);
}

TEST(OleDateTest, FieldsSurviveTheRoundTripToTheMillisecond) {
  const std::vector<T> cases = {
      {2023, 7, 14, 13, 45, 30, 250}, {2023, 7, 14, 23, 59, 59, 999}, {1999, 12, 31, 23, 59, 59, 0},
      {2024, 2, 29, 0, 0, 0, 1},      {2100, 3, 1, 12, 34, 56, 789},  {1900, 2, 28, 8, 0, 0, 500},
  };
  for (const T& t : cases) {
    const std::optional<T> back = LocalTimeFromOleDate(OleDateFromLocalTime(t));
    ASSERT_TRUE(back.has_value()) << Text(t);
    EXPECT_EQ(Text(*back), Text(t));
  }
}

TEST(OleDateTest, JustBeforeMidnightRoundsToTheNextDay) {
  // 1e-10 day is about 0.009 ms, less than half a millisecond, so the nearest millisecond is
  // midnight and the carry must reach the date: the 14th, not the 13th at 24:00.
  const std::optional<T> t = LocalTimeFromOleDate(45121.0 - 1e-10);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(Text(*t), "2023-07-14 00:00:00.000");
}

TEST(OleDateTest, ValuesNoCalendarHoldsAreRefused) {
  // The last two values lie one day outside the range: 2958465 is 9999-12-31, and -657434,
  // accepted below, is the first day. NaN needs its own case because every ordered comparison with
  // it is false.
  const double refused[] = {std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            1e300,
                            -1e300,
                            2958466.0,
                            -657435.0};
  for (double d : refused) EXPECT_FALSE(LocalTimeFromOleDate(d).has_value()) << d;
  const std::optional<T> first = LocalTimeFromOleDate(-657434.0);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(Text(*first), "0100-01-01 00:00:00.000");
}

}  // namespace
}  // namespace tavik
