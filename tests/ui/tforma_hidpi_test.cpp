// The main window on a screen of two device pixels per logical pixel
// (QT_SCALE_FACTOR=2): the board picture is painted at the screen's
// resolution, not as the logical picture doubled.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include <string>

#include "ui/board_image.h"
#include "ui/board_renderer.h"
#include "ui/tforma.h"
#include "wait_until.h"

namespace tavik {
namespace {

// The pixels of the control at the given device-pixel offset that are not
// the picture, each of its pixels a scale x scale block.
int PixelsNotPicture(const QImage& shown, const QImage& picture, QPoint offset, int scale) {
  const QImage source = picture.convertToFormat(QImage::Format_RGB32);
  int wrong = 0;
  for (int y = 0; y < source.height() * scale; ++y)
    for (int x = 0; x < source.width() * scale; ++x)
      if (shown.pixel(offset.x() + x, offset.y() + y) != source.pixel(x / scale, y / scale)) ++wrong;
  return wrong;
}

TEST(TFormaAtRatioTwo, ThePictureIsPaintedAtTheScreensResolution) {
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "the test runs with QT_SCALE_FACTOR=2";
  BoardRenderer renderer;
  TForma forma(renderer);
  forma.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&forma));
  EXPECT_EQ(renderer.PixelRatio(), 2);
  renderer.DrawBoard(9);
  renderer.DrawPoint(2, 2, Stone::Black, true);
  renderer.DrawPoint(3, 2, Stone::White, false);
  QCoreApplication::processEvents();

  BoardImage* image = forma.Image;
  ASSERT_EQ(image->size(), QSize(321, 271));
  const TForma::ImageGeometry g = forma.BoardImageGeometry();
  EXPECT_EQ(g.pictureWidth, 200);
  EXPECT_EQ(g.scale, 1);
  const QImage shown = image->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // Twice the pixels each way, the picture at (60, 35) logical pixels.
  ASSERT_EQ(shown.size(), QSize(642, 542));
  const QImage& screen = renderer.ScreenPicture();
  ASSERT_EQ(screen.size(), QSize(400, 400));
  EXPECT_EQ(PixelsNotPicture(shown, screen, QPoint(120, 70), 1), 0);
  // Not the logical picture doubled: in the white stone's cell some pixel
  // differs from another of its 2 x 2 block.
  int mixed = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const QPoint block(120 + 2 * (70 + x), 70 + 2 * (50 + y));
      const QRgb first = shown.pixel(block);
      if (shown.pixel(block + QPoint(1, 0)) != first || shown.pixel(block + QPoint(0, 1)) != first ||
          shown.pixel(block + QPoint(1, 1)) != first)
        ++mixed;
    }
  EXPECT_GT(mixed, 0);

  // In a control of twice the picture, the screen's picture is enlarged the
  // same way: each of its pixels a 2 x 2 block.
  forma.ResizeClient(533, 510);
  ASSERT_TRUE(test::WaitUntil([&] { return image->size() == QSize(400, 400); }));
  EXPECT_EQ(forma.BoardImageGeometry().scale, 2);
  const QImage large = image->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(large.size(), QSize(800, 800));
  EXPECT_EQ(PixelsNotPicture(large, screen, QPoint(0, 0), 2), 0);
}

}  // namespace
}  // namespace tavik
