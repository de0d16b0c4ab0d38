/*
 * Rewrites text so that control bytes show as backslash escapes, with one walk for Windows-1250
 * and one for UTF-8. The first judges each byte alone; the second must decode a whole sequence
 * before it can judge the character. Both write their escapes through AppendEscape, so the two
 * outputs look alike.
 */
#include "archive/printable.h"

#include <cstdint>

namespace tavik {
namespace {

void AppendEscape(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\0': out += "\\0"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  // There are two digits for every byte, high half first: 0x1B becomes \x1b.
  constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

// The length of the valid UTF-8 sequence at the start of text, or 0 when it
// does not begin one (overlong forms, surrogates and code points past
// U+10FFFF count as invalid).
std::size_t Utf8SequenceLength(std::string_view text, std::uint32_t& codePoint) {
  // The text must not be empty; the loop in EscapedUtf8 ensures that.
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length;
  std::uint32_t cp;
  // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF, so neither
  // counts as a lead byte.
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // The lead ranges still admit E0 80 80, which decodes to 0, below 0x800, and ED A0 80, which
  // decodes to the surrogate U+D800.
  const std::uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  codePoint = cp;
  return length;
}

}  // namespace

bool IsControlByteCp1250(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F || byte == 0x81 || byte == 0x83 || byte == 0x88 || byte == 0x90 ||
         byte == 0x98;
}

std::string EscapedCp1250(std::string_view cp1250) {
  std::string out;
  out.reserve(cp1250.size());
  for (const char ch : cp1250) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '\\') {
      out += "\\\\";
    } else if (IsControlByteCp1250(byte)) {
      AppendEscape(out, byte);
    } else {
      out += ch;
    }
  }
  return out;
}

std::string EscapedUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t at = 0;
  while (at < utf8.size()) {
    std::uint32_t cp = 0;
    const std::size_t length = Utf8SequenceLength(utf8.substr(at), cp);
    if (length == 0) {
      // Only one byte is consumed, so a good character after a broken one survives: C3 41 gives
      // \xc3 and then A.
      AppendEscape(out, static_cast<unsigned char>(utf8[at]));
      ++at;
      continue;
    }
    if (cp == '\\') {
      out += "\\\\";
    } else if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      // A C1 control takes two bytes, so U+009B comes out as \xc2\x9b.
      for (std::size_t i = 0; i < length; ++i) AppendEscape(out, static_cast<unsigned char>(utf8[at + i]));
    } else {
      out.append(utf8, at, length);
    }
    at += length;
  }
  return out;
}

}  // namespace tavik
