#pragma once
// The local clock and the random source of the archive's file names.

#include <random>

#include "archive/ports.h"

namespace tavik {

class SystemClock : public Clock {
 public:
  // Local date and time, to the millisecond.
  LocalTime Now() const override;
};

class SeededRandom : public RandomSource {
 public:
  // Seeds afresh from the high-resolution clock.
  void Reseed() override;
  std::uint32_t Below(std::uint32_t bound) override;

 private:
  std::mt19937 engine_;
};

}  // namespace tavik
