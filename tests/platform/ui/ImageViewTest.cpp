// Pictures by name and the image view that draws them in its frame.
#include <gtest/gtest.h>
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
  const Case cases[] = {
      {"moren", {}, {80, 80}}, {"morenqun", {}, {80, 80}}, {"moren", {34, 34}, {34, 34}},
      {"moren.svg", {}, {80, 80}}, {"no-such-picture", {}, {}}, {"", {}, {}},
  };
  for (const Case &c : cases) {
    const QImage image = ui::Image::named(QString::fromLatin1(c.name), c.size);
    EXPECT_EQ(image.isNull(), !c.expected.isValid()) << c.name;
    if (c.expected.isValid()) EXPECT_EQ(image.size(), c.expected) << c.name;
    if (!image.isNull()) EXPECT_NE(image.pixelColor(40 * image.width() / 80, image.height() / 3).alpha(), 0) << c.name;
  }
  EXPECT_NE(ui::Image::named(QStringLiteral("moren")), ui::Image::named(QStringLiteral("morenqun")));
}

TEST(ImageViewTest, DrawsItsImageScaledIntoItsFrame) {
  QImage source(4, 2, QImage::Format_ARGB32);
  source.fill(Qt::red);
  for (int y = 0; y < 2; ++y) source.setPixelColor(3, y, Qt::blue);
  struct Case {
    ui::ImageView::ContentMode mode;
    QPoint redAt, blueAt, clearAt;  // clearAt (-1,-1): no empty area
  };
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
    view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(shot.pixelColor(c.redAt), QColor(Qt::red)) << int(c.mode);
    EXPECT_EQ(shot.pixelColor(c.blueAt), QColor(Qt::blue)) << int(c.mode);
    if (c.clearAt.x() >= 0) EXPECT_NE(shot.pixelColor(c.clearAt), QColor(Qt::red)) << int(c.mode);
  }
}
