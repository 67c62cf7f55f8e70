// Pictures by name and the image view that draws them in its frame.
#include <gtest/gtest.h>
#include <QPainter>
#include <QPainterPath>

#include "ImageNamed.h"
#include "ImageView.h"
#include "TestImages.h"

TEST(ImageNamedTest, FindsDrawnPlaceholdersAndNothingForUnknownNames) {
  TestImages::useSourceImages();
  struct Case {
    const char *name;
    QSize size;
    QSize expected;
  };
  // An empty `{}` is an invalid QSize. In the second column it asks for the picture's own size,
  // and in the third it means that no picture may be found.
  const Case cases[] = {
      {"moren", {}, {80, 80}}, {"morenqun", {}, {80, 80}}, {"moren", {34, 34}, {34, 34}},
      {"moren.svg", {}, {80, 80}}, {"no-such-picture", {}, {}}, {"", {}, {}},
  };
  for (const Case &c : cases) {
    const QImage image = ui::Image::named(QString::fromLatin1(c.name), c.size);
    EXPECT_EQ(image.isNull(), !c.expected.isValid()) << c.name;
    if (c.expected.isValid()) EXPECT_EQ(image.size(), c.expected) << c.name;
    // Checks that something is drawn, at a point that moves with the size: the middle across and a
    // third of the way down. For 80 by 80 that is (40, 26), for 34 by 34 it is (17, 11).
    if (!image.isNull()) EXPECT_NE(image.pixelColor(40 * image.width() / 80, image.height() / 3).alpha(), 0) << c.name;
  }
  // Guards against both names leading to one and the same drawing.
  EXPECT_NE(ui::Image::named(QStringLiteral("moren")), ui::Image::named(QStringLiteral("morenqun")));
}

TEST(ImageViewTest, DrawsItsImageScaledIntoItsFrame) {
  QImage source(4, 2, QImage::Format_ARGB32);
  source.fill(Qt::red);
  // The last of the four columns turns blue, so the picture is three parts red and one part blue
  // and a sample on either side tells how it was stretched.
  for (int y = 0; y < 2; ++y) source.setPixelColor(3, y, Qt::blue);
  struct Case {
    ui::ImageView::ContentMode mode;
    QPoint redAt, blueAt, clearAt;  // clearAt (-1,-1): no empty area
  };
  // Filling 40 by 40 makes each source pixel 10 wide and 20 high, so blue covers x 30 to 39 over
  // the full height. Fitting scales by 10 to 40 by 20, centred on rows 10 to 29, which leaves (20,
  // 2) empty. The samples keep away from the red and blue border, where smooth scaling mixes the
  // colours.
  const Case cases[] = {
      {ui::ImageView::ContentMode::ScaleToFill, {5, 35}, {38, 2}, {-1, -1}},
      {ui::ImageView::ContentMode::ScaleAspectFit, {5, 15}, {38, 15}, {20, 2}},
  };
  for (const Case &c : cases) {
    ui::ImageView view(source);
    view.resize(40, 40);
    view.setContentMode(c.mode);
    QImage shot(40, 40, QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    // `DrawChildren` alone leaves out the window background, so places the picture doesn't cover
    // stay transparent.
    view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(shot.pixelColor(c.redAt), QColor(Qt::red)) << int(c.mode);
    EXPECT_EQ(shot.pixelColor(c.blueAt), QColor(Qt::blue)) << int(c.mode);
    if (c.clearAt.x() >= 0) EXPECT_NE(shot.pixelColor(c.clearAt), QColor(Qt::red)) << int(c.mode);
  }
}

namespace {
// The drawing the view did on every paint before it kept its picture: the
// reference its blitted picture must match pixel for pixel.
void imageViewDirectDrawing(QPainter &painter, const QImage &image, QSize size, ui::ImageView::ContentMode mode,
                            double radius) {
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame(QPointF(0, 0), QSizeF(size));
  // The clip has to be set before the picture is drawn, since it only affects later drawing. With
  // radius 0 no clip is set and the corners stay square.
  if (radius > 0) {
    QPainterPath clip;
    clip.addRoundedRect(frame, radius, radius);
    painter.setClipPath(clip);
  }
  QRectF target = frame;
  // Fitting 37 by 23 into 50 by 50 gives about 50 by 31.1 with its top at 9.5. Filling gives about
  // 80.4 by 50 with its left edge at -15.2, and the overhang falls outside the image painted on.
  if (mode != ui::ImageView::ContentMode::ScaleToFill) {
    const QSizeF fitted = QSizeF(image.size()).scaled(
        frame.size(),
        mode == ui::ImageView::ContentMode::ScaleAspectFit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    target = QRectF(QPointF(frame.center().x() - fitted.width() / 2, frame.center().y() - fitted.height() / 2),
                    fitted);
  }
  painter.drawImage(target, image, QRectF(QPointF(0, 0), QSizeF(image.size())));
}

// Neighbouring pixels differ, so a shift or a different scaling shows up in the comparison. Every
// fifth diagonal has alpha 140, which brings blending with the background into the test, and the
// seed makes the pictures differ from one another.
QImage imageViewPattern(QSize size, int seed) {
  QImage image(size, QImage::Format_ARGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixelColor(x, y, QColor((x * 37 + seed) % 256, (y * 53 + seed * 3) % 256, ((x ^ y) * 11) % 256,
                                       (x + y) % 5 == 0 ? 140 : 255));
  return image;
}

// What the view shows: its grab, or rendered at `ratio` device pixels per point.
QImage imageViewShot(QWidget &view, qreal ratio) {
  // Both ways of taking the shot end in the same premultiplied format, so that comparing two
  // images compares their pixels and not their formats.
  if (ratio == 1) return view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // The image is sized in device pixels, 128 by 40 for a view of 64 by 20 at ratio 2. Setting the
  // ratio on it lets painters go on working in points.
  QImage shot(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
  shot.setDevicePixelRatio(ratio);
  // A new QImage has undefined content, so it must be filled before anything translucent is drawn
  // on it.
  shot.fill(Qt::transparent);
  view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
  return shot;
}
}  // namespace

// One view walked through sizes, modes, radii, images and pixel ratios: each
// state shows exactly what drawing it directly showed, a repaint of a state
// shows the same again, and no state shows the picture kept for the last.
TEST(ImageViewTest, KeptPictureMatchesDirectDrawingInEveryState) {
  using Mode = ui::ImageView::ContentMode;
  const QImage wide = imageViewPattern({37, 23}, 1);
  const QImage tall = imageViewPattern({19, 41}, 7);
  struct Case {
    QSize size;
    Mode mode;
    double radius;
    const QImage *image;
    qreal ratio;
  };
  // The order matters, because each row starts from the picture kept for the row before. Some
  // steps change a single property: mode from row 1 to 2, radius from 3 to 4, size from 4 to 5,
  // image from 6 to 7, ratio from 8 to 9. The last row goes back from ratio 2 to 1.
  const Case cases[] = {
      {{50, 50}, Mode::ScaleToFill, 25, &wide, 1},     {{50, 50}, Mode::ScaleAspectFill, 25, &wide, 1},
      {{50, 50}, Mode::ScaleAspectFit, 25, &wide, 1},  {{50, 50}, Mode::ScaleAspectFit, 0, &wide, 1},
      {{33, 47}, Mode::ScaleAspectFit, 0, &wide, 1},   {{33, 47}, Mode::ScaleAspectFill, 6.5, &wide, 1},
      {{33, 47}, Mode::ScaleAspectFill, 6.5, &tall, 1}, {{64, 20}, Mode::ScaleToFill, 4, &tall, 1},
      {{64, 20}, Mode::ScaleToFill, 4, &tall, 2},      {{50, 50}, Mode::ScaleAspectFill, 25, &wide, 2},
      {{50, 50}, Mode::ScaleAspectFill, 25, &wide, 1},
  };
  for (const char *style : {"", "border: 2px solid rgba(128,128,128,128); border-radius: 25px; background: #3366aa;"}) {
    // One view serves all the rows of a style; a new view per row would have no earlier picture to
    // show by mistake.
    ui::ImageView view;
    view.setStyleSheet(QString::fromLatin1(style));
    ui::ImageView background;  // the same frame and background with no picture
    background.setStyleSheet(QString::fromLatin1(style));
    for (const Case &c : cases) {
      view.resize(c.size);
      view.setContentMode(c.mode);
      view.setCornerRadius(c.radius);
      view.setImage(*c.image);
      background.resize(c.size);
      QImage expected = imageViewShot(background, c.ratio);
      {
        // The direct drawing goes on top of the background's shot, in the order the view paints.
        // The inner block ends the painter before the image is compared.
        QPainter painter(&expected);
        imageViewDirectDrawing(painter, *c.image, c.size, c.mode, c.radius);
      }
      const QString where = QStringLiteral("%1x%2 mode %3 radius %4 ratio %5 style '%6'")
                                .arg(c.size.width())
                                .arg(c.size.height())
                                .arg(int(c.mode))
                                .arg(c.radius)
                                .arg(c.ratio)
                                .arg(QString::fromLatin1(style));
      const QImage first = imageViewShot(view, c.ratio);
      EXPECT_EQ(first, expected) << where.toStdString();
      // The second shot changes nothing in between, so it checks the repaint of an unchanged
      // state.
      EXPECT_EQ(imageViewShot(view, c.ratio), first) << where.toStdString();
    }
  }
}
