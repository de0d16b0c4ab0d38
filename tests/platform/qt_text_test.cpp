#include <gtest/gtest.h>

#include <QChar>
#include <QString>

#include <string>
#include <vector>

#include "qt_text/qt_text.h"

namespace tavik {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(QtText, Windows1250BytesAndTheirText) {
  struct Case {
    std::string bytes;
    QString text;
  };
  const std::vector<Case> cases = {
      {"", U("")},
      {"Ko!", U("Ko!")},
      {"\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF", U("ąćęłńóśźż")},
      {"\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF", U("ĄĆĘŁŃÓŚŹŻ")},
      {"\xA9 Quillmar", U("© Quillmar")},
      {"\x80 \x84\x85 \x96\x97 \x99", U("€ „… –— ™")},
      {"\xE1\xE8\xEF\xF8\xF9", U("áčďřů")},
      {std::string("a\0b", 3), QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")},
      {"\t\r\n\x7F", U("\t\r\n\x7F")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QStringFromCp1250(c.bytes), c.text) << c.text.toStdString();
    EXPECT_EQ(Cp1250FromQString(c.text), c.bytes) << c.text.toStdString();
  }
}

TEST(QtText, TheFiveBytesWithoutALetterBecomeControlCharacters) {
  for (const unsigned char b : {0x81, 0x83, 0x88, 0x90, 0x98}) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(QStringFromCp1250(byte), QString(QChar(b))) << int(b);
    EXPECT_EQ(Cp1250FromQString(QString(QChar(b))), byte) << int(b);
  }
}

TEST(QtText, EveryByteComesBackAsItWent) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const QString text = QStringFromCp1250(all);
  EXPECT_EQ(text.size(), 256);
  EXPECT_EQ(Cp1250FromQString(text), all);
}

// Qt's codec writes 0x1A where the code page has no byte, one for a whole
// surrogate pair; the program's own Cp1250() writes '?' instead.
TEST(QtText, TextOutsideTheCodePageBecomesTheSubstitute) {
  struct Case {
    QString text;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {U("日本"), "\x1A\x1A"},
      {U("a😀z"), "a\x1Az"},
      {U("Grzegorz Brzęczyszczykiewicz ẞ"), "Grzegorz Brz\xEA" "czyszczykiewicz \x1A"},
      {U("łódź ☺"), "\xB3\xF3" "d\x9F \x1A"},
      {QString(QChar(0xDE00)) + QStringLiteral("a"), "\x1A" "a"},  // a low surrogate alone
      {QString(QChar(0xD83D)) + QStringLiteral("a"), "\x1A" "a"},  // a high surrogate alone
  };
  for (const Case& c : cases) EXPECT_EQ(Cp1250FromQString(c.text), c.bytes) << c.text.toStdString();
}

TEST(QtText, EachTextIsConvertedAfresh) {
  // A high surrogate at the very end waits for its partner and writes
  // nothing; the next text does not receive it.
  EXPECT_EQ(Cp1250FromQString(QString(QChar(0xD83D))), "");
  EXPECT_EQ(Cp1250FromQString(QStringLiteral("a")), "a");
}

}  // namespace
}  // namespace tavik
