#pragma once
// A move played the way a player makes it, by a click on the board of one
// copy of the program, and seen through on the linked copy.

#include <gtest/gtest.h>

#include <QTest>

#include "linked_pair.h"
#include "ui/tforma.h"

namespace tavik::e2e {

// What point (x, y) of app's board holds; 255 for a point that is not on the board.
inline int PointOn(TavikApp& app, int x, int y) {
  const Game& b = app.Logic().game;
  return b.Board().OnBoard(x, y) ? StoneValue(b.Board().At(x, y)) : 255;
}

// The mover clicks on (x, y) once it is its turn; succeeds when the peer's
// board holds the mover's stone there.
inline ::testing::AssertionResult Play(TavikApp& mover, TavikApp& peer, int x, int y) {
  if (!WaitUntil([&] { return mover.Logic().match.MyTurn(); }))
    return ::testing::AssertionFailure() << "never the mover's turn";
  QTest::mouseClick(mover.Window().Image, Qt::LeftButton, Qt::NoModifier, PixelOf(mover.Window(), x, y));
  const int stone = StoneValue(mover.Logic().match.LocalStone());
  if (PointOn(mover, x, y) != stone)
    return ::testing::AssertionFailure() << "the click did not place a stone at " << x << "," << y;
  if (!WaitUntil([&] { return PointOn(peer, x, y) == stone; }))
    return ::testing::AssertionFailure() << "the peer never showed the stone at " << x << "," << y;
  return ::testing::AssertionSuccess();
}

}  // namespace tavik::e2e
