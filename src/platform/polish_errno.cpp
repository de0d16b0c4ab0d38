/*
 * Turns an errno value into text by searching a constant table from the top, with strerror as the
 * fallback for numbers that have no row.
 */
#include "platform/polish_errno.h"

#include <cerrno>
#include <cstring>

namespace tavik {

namespace {

// Rows are found by their error number, not their position, so they may stand in any order.
struct PolishReason {
  int error;
  const char* text;
};

// The errors a file or directory of the archive, or an SGF written beside it,
// can meet.
constexpr PolishReason kPolishReasons[] = {
    {EPERM, "operacja niedozwolona"},
    {ENOENT, "nie ma takiego pliku ani katalogu"},
    {EINTR, "przerwane wywołanie systemowe"},
    {EIO, "błąd wejścia/wyjścia"},
    {ENXIO, "nie ma takiego urządzenia ani adresu"},
    {EAGAIN, "zasób chwilowo niedostępny"},
    {ENOMEM, "brak pamięci"},
    {EACCES, "brak uprawnień"},
    {EBUSY, "urządzenie lub zasób jest zajęty"},
    {EEXIST, "plik już istnieje"},
    {ENODEV, "nie ma takiego urządzenia"},
    {ENOTDIR, "to nie jest katalog"},
    {EISDIR, "to jest katalog"},
    {EINVAL, "nieprawidłowy argument"},
    {ENFILE, "zbyt wiele otwartych plików w systemie"},
    {EMFILE, "zbyt wiele otwartych plików"},
    {ETXTBSY, "plik wykonywalny jest zajęty"},
    {EFBIG, "plik jest zbyt duży"},
    {ENOSPC, "brak miejsca na urządzeniu"},
    {EROFS, "system plików tylko do odczytu"},
    {ENAMETOOLONG, "zbyt długa nazwa pliku"},
    {ELOOP, "zbyt wiele poziomów dowiązań symbolicznych"},
    {EOVERFLOW, "wartość zbyt duża dla typu danych"},
    {EDQUOT, "przekroczony przydział dyskowy"},
    {ESTALE, "nieaktualny uchwyt pliku"},
};

}  // namespace

// Has the signature that HeldDescriptor and ReadArchiveShared take as reasonOf, so it can be
// passed to them directly.
std::string PolishSystemReason(int error) {
  for (const PolishReason& reason : kPolishReasons) {
    if (reason.error == error) return reason.text;
  }
  // The text may sit in a buffer that a later strerror call overwrites; returning a std::string
  // copies it first.
  return std::strerror(error);
}

}  // namespace tavik
