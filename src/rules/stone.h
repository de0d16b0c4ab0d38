#pragma once
// What stands on a point and who plays it. A point holds a Stone; a player
// is a Colour. The two have different numbers outside the program: a stone
// is 1 (black) or 2 (white) in a grid, a snapshot and the picture, a colour
// is 0 (black) or 1 (white) in the archive header and the transfer start.
// The functions below are the only places where those numbers are made or
// read.

#include <cstdint>
#include <optional>
#include <type_traits>

namespace tavik {

enum class Stone : std::uint8_t { Empty = 0, Black = 1, White = 2 };
enum class Colour : std::uint8_t { Black = 0, White = 1 };

constexpr Stone StoneOf(Colour c) { return c == Colour::Black ? Stone::Black : Stone::White; }
constexpr Colour Opponent(Colour c) { return c == Colour::Black ? Colour::White : Colour::Black; }
// The other colour's stone; an empty point stays empty.
constexpr Stone Opposite(Stone s) {
  switch (s) {
    case Stone::Black: return Stone::White;
    case Stone::White: return Stone::Black;
    case Stone::Empty: break;
  }
  return Stone::Empty;
}
// The colour that plays a stone; none for an empty point.
constexpr std::optional<Colour> ColourOf(Stone s) {
  if (s == Stone::Black) return Colour::Black;
  if (s == Stone::White) return Colour::White;
  return std::nullopt;
}

// A stone's number in a grid, a snapshot and the picture: 0, 1 or 2.
constexpr std::uint8_t StoneValue(Stone s) { return static_cast<std::uint8_t>(s); }
// The stone of number v; none for a number other than 0, 1 and 2.
constexpr std::optional<Stone> StoneFromValue(int v) {
  if (v < 0 || v > 2) return std::nullopt;
  return static_cast<Stone>(v);
}
// A player's number in the archive header and the transfer start: 0 or 1.
constexpr std::uint8_t ColourByte(Colour c) { return static_cast<std::uint8_t>(c); }
// The colour of number v; none for a number other than 0 and 1.
constexpr std::optional<Colour> ColourFromByte(int v) {
  if (v == 0) return Colour::Black;
  if (v == 1) return Colour::White;
  return std::nullopt;
}

}  // namespace tavik
