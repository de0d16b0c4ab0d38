/*
 * Checks the conversion from UTF-8 to Windows-1250 and back: fixed Polish words, each byte from 1
 * to 255 against Qt's decoder, and broken or unmappable input, which becomes question marks.
 */
#include <gtest/gtest.h>

#include <QStringDecoder>

#include "text/cp1250.h"

namespace tavik {
namespace {

TEST(Cp1250, PolishLettersBecomeTheirBytes) {
  EXPECT_EQ(Cp1250("żółw"), std::string("\xBF\xF3\xB3\x77"));
  // The literal is split because a hex escape takes in every hex digit that follows, so the letter
  // e would become part of \xB3.
  EXPECT_EQ(Cp1250("Wygrałeś!"), std::string("Wygra\xB3" "e\x9C!"));
  EXPECT_EQ(Cp1250("ĄĆĘŁŃÓŚŹŻąćęłńóśźż"),
            std::string("\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF"));
  EXPECT_EQ(Cp1250("plain ASCII 123"), "plain ASCII 123");
}

TEST(Cp1250, AgreesWithQtForEveryByte) {
  QStringDecoder decode("windows-1250");
  ASSERT_TRUE(decode.isValid());
  for (int b = 1; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const QString unicode = decode(QByteArray(&byte, 1));
    const std::string utf8 = unicode.toUtf8().toStdString();
    EXPECT_EQ(Cp1250(utf8), std::string(1, byte)) << "byte " << b;
    EXPECT_EQ(Utf8FromCp1250(std::string(1, byte)), utf8) << "byte " << b;
  }
}

TEST(Cp1250, UnmappableAndBrokenTextBecomesQuestionMarks) {
  EXPECT_EQ(Cp1250("日本"), "??");
  EXPECT_EQ(Cp1250(std::string("a\xC5")), "a?");         // cut short
  EXPECT_EQ(Cp1250(std::string("a\x80z")), "a?z");       // stray continuation byte
  EXPECT_EQ(Cp1250(std::string("a\xC5z")), "a?z");       // bad continuation
}

}  // namespace
}  // namespace tavik
