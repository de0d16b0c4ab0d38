#pragma once
// The system's error reasons in Polish, for tavik-archive, whose every word is
// Polish whatever the locale. The program's own boxes keep the system's texts.

#include <string>

namespace tavik {

// The Polish text (UTF-8) for an error number; for one the table does not
// know, the system's own text.
std::string PolishSystemReason(int error);

}  // namespace tavik
