#pragma once
// Texts from archive files and directory entries, made safe to show. A
// header's address and a file's name are whatever bytes somebody put there;
// shown raw, an ESC sequence would drive the user's terminal, a CR or LF would
// split or overwrite a line and a NUL would cut it. The archive browser and
// tavik-archive show the same escaped text.

#include <string>
#include <string_view>

namespace tavik {

// True for the Windows-1250 bytes that stand for control characters: C0
// (0x00 to 0x1F), DEL, and the five bytes the code page leaves undefined,
// which decode to C1 controls (0x81, 0x83, 0x88, 0x90, 0x98).
bool IsControlByteCp1250(unsigned char byte);

// Windows-1250 text with every control byte written as a backslash escape,
// \0, \t, \n, \r or \xHH, and every backslash doubled, so that an escape in
// the text cannot pass for one made here. Everything else is kept.
std::string EscapedCp1250(std::string_view cp1250);

// The same for text in the system's encoding (UTF-8), such as a path given
// on the command line: C0 controls, DEL, C1 controls (U+0080 to U+009F) and
// bytes that are no part of a valid UTF-8 sequence are escaped byte by byte
// (\xHH), every other character is kept.
std::string EscapedUtf8(std::string_view utf8);

}  // namespace tavik
