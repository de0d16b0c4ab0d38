#pragma once
// Stand-ins for the ports the archive's listing reads through: the system's
// date and time formats, fixed so that list lines can be compared, and one
// file of the directory opened for reading, its steps answering as a test
// sets them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "archive/listing.h"

namespace tavik::test {

// Dates and times in a fixed form in place of the system's. The ISO form
// (2024-03-05 14:07:09) is the default: sorting by it sorts by time. The
// unpadded one (2024-3-5 14:7:9) and the day-first one of a Polish desktop
// (5.03.2024, the day without a leading zero, the time as in ISO) are for
// the tests that say they need them.
class FakeDates : public DateTextFormatter {
 public:
  enum class Form { Iso, IsoUnpadded, DayFirst };
  explicit FakeDates(Form form = Form::Iso) : form_(form) {}

  std::string ShortDate(const Clock::LocalTime& t) const override {
    char text[48];
    if (form_ == Form::Iso) std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
    else if (form_ == Form::IsoUnpadded) std::snprintf(text, sizeof text, "%d-%d-%d", t.year, t.month, t.day);
    else std::snprintf(text, sizeof text, "%d.%02d.%04d", t.day, t.month, t.year);
    return text;
  }
  std::string LongTime(const Clock::LocalTime& t) const override {
    char text[48];
    if (form_ == Form::IsoUnpadded) std::snprintf(text, sizeof text, "%d:%d:%d", t.hour, t.minute, t.second);
    else std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
  }

 private:
  Form form_;
};

// One file of the directory, held open for reading. Its size is known or
// not (sizeKnown, size); its start is read from content unless readable is
// false or more is asked than content holds; reads counts the ReadStart
// calls. Remove counts itself in removes, runs onRemove and answers
// removable.
class FakeSharedFile : public SharedArchiveFile {
 public:
  bool Size(std::uint64_t& out) override {
    out = size;
    return sizeKnown;
  }
  bool ReadStart(std::uint8_t* out, std::size_t n) override {
    ++reads;
    if (!readable || n > content.size()) return false;
    std::copy(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(n), out);
    return true;
  }
  bool Remove() override {
    ++removes;
    if (onRemove) onRemove();
    return removable;
  }

  bool sizeKnown = true;
  std::uint64_t size = 0;
  bool readable = true;
  std::string content;
  int reads = 0;
  bool removable = false;
  int removes = 0;
  std::function<void()> onRemove;
};

}  // namespace tavik::test
