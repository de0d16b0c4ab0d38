#pragma once
// The system's date and time formats for the archive browser's lines, from
// QLocale, in Windows-1250. The long time format is the locale's without its
// time zone field: the stored time is local time with no zone attached, and
// the system's own long time format ("HH:mm:ss") carries none either.

#include <QLocale>
#include <QString>

#include <string>

#include "archive/listing.h"

namespace tavik {

class QtDateTextFormatter : public DateTextFormatter {
 public:
  explicit QtDateTextFormatter(QLocale locale = QLocale::system()) : locale_(std::move(locale)) {}

  std::string ShortDate(const Clock::LocalTime& t) const override;
  std::string LongTime(const Clock::LocalTime& t) const override;

 private:
  QLocale locale_;
};

// A QLocale time format with its time zone fields ("t", "tt", ...) taken out
// together with the blanks that set them apart; quoted text is kept.
QString TimeFormatWithoutZone(const QString& format);

}  // namespace tavik
