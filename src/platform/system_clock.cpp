/*
 * Reads the system clock as local calendar fields and draws bounded random numbers from a Mersenne
 * Twister that Reseed seeds from the current tick count.
 */
#include "platform/system_clock.h"

#include <chrono>
#include <ctime>

namespace tavik {

Clock::LocalTime SystemClock::Now() const {
  using namespace std::chrono;
  const system_clock::time_point now = system_clock::now();
  // Rounding down keeps the remainder between 0 and 999 ms even before 1970: -0.2 s gives second
  // -1 and 800 ms.
  const time_point<system_clock, seconds> whole = floor<seconds>(now);
  const std::time_t t = system_clock::to_time_t(whole);
  std::tm tm{};
  LocalTime out;
  if (::localtime_r(&t, &tm) == nullptr) return out;
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon + 1;
  out.day = tm.tm_mday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  // A leap second reads as the last second of its minute.
  out.second = tm.tm_sec < 60 ? tm.tm_sec : 59;
  out.millisecond = static_cast<int>(duration_cast<milliseconds>(now - whole).count());
  return out;
}

void SeededRandom::Reseed() {
  const auto ticks = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  std::seed_seq seed{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
  engine_.seed(seed);
}

std::uint32_t SeededRandom::Below(std::uint32_t bound) {
  // With a bound of 0, bound - 1 would wrap to the largest 32-bit value; a bound of 6 gives 0 to
  // 5.
  if (bound == 0) return 0;
  return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(engine_);
}

}  // namespace tavik
