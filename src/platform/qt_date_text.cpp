/*
 * Dates go straight through QLocale's short format, while times are formatted with the locale's
 * long pattern after its zone fields are cut; both results then become Windows-1250 bytes.
 */
#include "platform/qt_date_text.h"

#include <QDate>
#include <QTime>

#include "qt_text/qt_text.h"

namespace tavik {

QString TimeFormatWithoutZone(const QString& format) {
  QString out;
  bool quoted = false;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    // A doubled quote flips this twice, so an escaped apostrophe leaves the state as it was.
    if (c == QLatin1Char('\'')) quoted = !quoted;
    if (quoted || c != QLatin1Char('t')) {
      out += c;
      continue;
    }
    // A zone field: drop it and the blanks before it; the blanks after it go
    // too when nothing stood before.
    while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
    while (i + 1 < format.size() && format[i + 1] == QLatin1Char('t')) ++i;
    // "t HH:mm" gives "HH:mm", but in "HH t mm" the later blank stays to separate the fields: "HH
    // mm".
    if (out.isEmpty())
      while (i + 1 < format.size() && format[i + 1].isSpace()) ++i;
  }
  return out.trimmed();
}

std::string QtDateTextFormatter::ShortDate(const Clock::LocalTime& t) const {
  return Cp1250FromQString(locale_.toString(QDate(t.year, t.month, t.day), QLocale::ShortFormat));
}

std::string QtDateTextFormatter::LongTime(const Clock::LocalTime& t) const {
  const QString format = TimeFormatWithoutZone(locale_.timeFormat(QLocale::LongFormat));
  return Cp1250FromQString(locale_.toString(QTime(t.hour, t.minute, t.second), format));
}

}  // namespace tavik
