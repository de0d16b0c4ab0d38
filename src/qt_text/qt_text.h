#pragma once
// The logic keeps its texts as Windows-1250 bytes; widgets, message boxes and
// Qt's own calls take and give QString. These two turn one into the other with
// Qt's "windows-1250" codec, for the windows and the platform layer alike.
// Each call uses a codec of its own, so nothing one text leaves unfinished (a
// lone high surrogate at its end) reaches the next.

#include <QString>

#include <string>

namespace tavik {

// Every byte has a character; the five bytes the code page leaves without a
// letter (0x81, 0x83, 0x88, 0x90, 0x98) become the control characters of the
// same number.
QString QStringFromCp1250(const std::string& bytes);

// A character with no Windows-1250 byte becomes 0x1A, the substitute the codec
// writes (a surrogate pair counts as one character). Cp1250() in text/cp1250.h
// writes '?' instead; each keeps its own.
std::string Cp1250FromQString(const QString& text);

}  // namespace tavik
