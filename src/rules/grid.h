#pragma once
// A square grid of board points indexed [x][y], x the column from the left,
// y the row from the top. Storage is fixed at the largest board a snapshot can
// hold (20 x 20), so resizing never allocates and a move never allocates.

#include <array>
#include <cstdint>
#include <string>

namespace tavik {

constexpr int kMaxBoardSize = 20;

struct Point {
  int x = -1;
  int y = -1;
  friend bool operator==(const Point&, const Point&) = default;
};

template <typename T>
class Grid {
 public:
  // Sizes the grid to n x n (0 to kMaxBoardSize); the contents are left as
  // they are, like a resized array. Sizes outside that range are refused.
  bool Resize(int n) {
    if (n < 0 || n > kMaxBoardSize) return false;
    size_ = n;
    return true;
  }
  int Size() const { return size_; }
  bool OnBoard(int x, int y) const { return x >= 0 && y >= 0 && x < size_ && y < size_; }

  // Callers check OnBoard first; every index is on the board here.
  T& At(int x, int y) { return cells_[x * kMaxBoardSize + y]; }
  const T& At(int x, int y) const { return cells_[x * kMaxBoardSize + y]; }
  T& At(Point p) { return At(p.x, p.y); }
  const T& At(Point p) const { return At(p.x, p.y); }

  void Fill(T value) {
    for (int x = 0; x < size_; ++x)
      for (int y = 0; y < size_; ++y) At(x, y) = value;
  }
  // Every cell, on the board or not, back to T{}: one pass over the storage.
  void Clear() { cells_.fill(T{}); }

 private:
  int size_ = 0;
  std::array<T, kMaxBoardSize * kMaxBoardSize> cells_{};
};

// "A9", "J10": the letter with code 65 + x, then the row number n - y.
inline std::string PointName(int x, int y, int n) {
  std::string name(1, static_cast<char>(65 + x));
  name += std::to_string(n - y);
  return name;
}

}  // namespace tavik
