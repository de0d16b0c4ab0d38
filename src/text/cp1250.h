#pragma once
// The program keeps its texts as Windows-1250 bytes, the code page of the
// wire and of the archive files; the windows decode them at their edge.
// Cp1250 turns a text written in UTF-8 in the source into those bytes.

#include <string>
#include <string_view>

namespace tavik {

// Characters with no Windows-1250 byte become '?'; broken UTF-8 too.
std::string Cp1250(std::string_view utf8);

// The other way, for what leaves the program as UTF-8 (terminal output, SGF
// files); every byte has a character.
std::string Utf8FromCp1250(std::string_view bytes);

}  // namespace tavik
