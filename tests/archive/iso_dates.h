#pragma once
// Dates as 2024-03-05 and times as 14:07:09 in place of the system's formats:
// fixed, so list lines can be compared, and sorting by them sorts by time.

#include <cstdio>
#include <string>

#include "archive/listing.h"

namespace tavik::test {

class IsoDates : public DateTextFormatter {
 public:
  std::string ShortDate(const Clock::LocalTime& t) const override {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
    return text;
  }
  std::string LongTime(const Clock::LocalTime& t) const override {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
  }
};

}  // namespace tavik::test
