/*
 * Brackets the clock's reading between two calls of std::time, and draws from the random source
 * often enough to check both its bound and its full range.
 */
#include "platform/system_clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <tuple>

namespace tavik {
namespace {

// Leaves out the millisecond, which std::time cannot supply; tuples compare from the year down, so
// <= means "not later".
std::tuple<int, int, int, int, int, int> Fields(const Clock::LocalTime& t) {
  return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

Clock::LocalTime Local(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 give January 2024.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0};
}

TEST(SystemClockTest, NowIsTheLocalTimeOfThisMoment) {
  const std::time_t before = std::time(nullptr);
  const Clock::LocalTime now = SystemClock().Now();
  const std::time_t after = std::time(nullptr);
  EXPECT_LE(Fields(Local(before)), Fields(now));
  EXPECT_LE(Fields(now), Fields(Local(after)));
  EXPECT_GE(now.millisecond, 0);
  EXPECT_LT(now.millisecond, 1000);
}

TEST(SeededRandomTest, BelowStaysBelowItsBoundAndReachesEveryValue) {
  SeededRandom random;
  for (std::uint32_t bound : {1u, 2u, 7u}) {
    random.Reseed();
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 2000; ++i) {
      const std::uint32_t n = random.Below(bound);
      ASSERT_LT(n, bound);
      seen.insert(n);
    }
    // Only values below bound got in, so a full count means none is missing: for 7, each of 0 to
    // 6.
    EXPECT_EQ(seen.size(), bound);
  }
  for (int i = 0; i < 1000; ++i) ASSERT_LT(random.Below(9'000'000), 9'000'000u);
}

}  // namespace
}  // namespace tavik
