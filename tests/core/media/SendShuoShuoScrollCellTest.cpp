// The picked-image strip: layout from the list, the add button and taps.
#include <gtest/gtest.h>

#include <QTest>

#include "MediaFixture.h"
#include "RemoteImage.h"
#include "Screen.h"
#include "SendShuoShuoScrollCell.h"

namespace {
// Records what the cell reports, keeping picture taps in order so that a test can check both which
// index arrived and when.
struct Form : SendShuoShuoScrollCellDeleagte {
  int adds = 0;
  QList<long> taps;
  void addImgButtonPressed() override { ++adds; }
  void imgButtonPressedWithTag(long index) override { taps << index; }
};

QVariantList pictures(int n) {
  QVariantList list;
  for (int i = 0; i < n; ++i) {
    QImage img(120, 90, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(i * 40, 200, 220));
    list << img;
  }
  return list;
}
}  // namespace

class SendShuoShuoScrollCellTest : public MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    // The layout test never resizes its cell, so the expected strip width of 320 comes from this
    // screen width.
    ui::Screen::setWidth(320);
  }
};

TEST_F(SendShuoShuoScrollCellTest, LayoutFollowsTheListOnA320PointScreen) {
  SendShuoShuoScrollCell cell;
  EXPECT_DOUBLE_EQ(SendShuoShuoScrollCell::cellHeight(), 80);
  EXPECT_EQ(cell.scrollView()->geometry(), QRect(0, 0, 320, 80));
  struct Case {
    int n;
    int addX;
    int contentWidth;
  };
  // Each picture takes 60 points plus a gap of 5 after a left margin of 10, so the add button
  // stands at 10 + n * 65 and the content ends 70 further on: three pictures give 205 and 275. The
  // position follows the list length even at 11, beyond the nine picture buttons checked below.
  const Case cases[] = {{0, 10, 80}, {1, 75, 145}, {3, 205, 275}, {9, 595, 665}, {11, 725, 795}};
  for (const Case &c : cases) {
    cell.setImgsArr(pictures(c.n));
    EXPECT_EQ(cell.addImgButton()->geometry(), QRect(c.addX, 10, 60, 60)) << c.n;
    EXPECT_EQ(cell.contentWidth(), c.contentWidth) << c.n;
    // The cell is never shown here, so isVisible() would be false throughout; isVisibleTo() asks
    // only about the button's own state inside the cell.
    EXPECT_TRUE(cell.addImgButton()->isVisibleTo(&cell)) << c.n;
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(cell.pictureButton(i)->isVisibleTo(&cell), i < c.n) << c.n << " " << i;
      // Buttons without a picture are hidden but keep their place and tag.
      EXPECT_EQ(cell.pictureButton(i)->geometry(), QRect(10 + i * 65, 10, 60, 60));
      EXPECT_EQ(cell.pictureButton(i)->property("tag").toInt(), 200 + i);
    }
  }
  EXPECT_FALSE(cell.addImgButton()->icon().isNull());
}

TEST_F(SendShuoShuoScrollCellTest, TapsReachTheForm) {
  Form form;
  SendShuoShuoScrollCell cell;
  cell.resize(320, 80);
  cell.setImgsArr(pictures(3));
  // No delegate yet: taps go nowhere and nothing breaks.
  QTest::mouseClick(cell.addImgButton(), Qt::LeftButton);
  cell.setDelegate(&form);
  QTest::mouseClick(cell.addImgButton(), Qt::LeftButton);
  QTest::mouseClick(cell.pictureButton(1), Qt::LeftButton);
  QTest::mouseClick(cell.pictureButton(2), Qt::LeftButton);
  // Two clicks hit the add button, but only the one after setDelegate counts.
  EXPECT_EQ(form.adds, 1);
  // The delegate gets the zero-based position, not the button's tag, which would be 201 and 202.
  EXPECT_EQ(form.taps, (QList<long>{1, 2}));
}

TEST_F(SendShuoShuoScrollCellTest, ImagesShowAtOnceAndAddressesLoadThroughTheCache) {
  SendShuoShuoScrollCell cell;
  const QString url = QStringLiteral("http://127.0.0.1:9/pic/a.png");
  QVariantList list = pictures(1);
  // One list may mix pictures, address strings and QUrl values; an address is noted on its button
  // as soon as the list is set.
  list << url << QUrl(QStringLiteral("http://127.0.0.1:9/pic/b.png"));
  cell.setImgsArr(list);
  EXPECT_FALSE(cell.pictureButton(0)->icon().isNull());
  EXPECT_TRUE(RemoteImage::currentURL(cell.pictureButton(0)).isEmpty());
  EXPECT_EQ(RemoteImage::currentURL(cell.pictureButton(1)), url);
  EXPECT_EQ(RemoteImage::currentURL(cell.pictureButton(2)), QStringLiteral("http://127.0.0.1:9/pic/b.png"));
  // A shorter list forgets the addresses of the hidden buttons.
  cell.setImgsArr(pictures(1));
  EXPECT_TRUE(RemoteImage::currentURL(cell.pictureButton(1)).isEmpty());
  EXPECT_EQ(cell.imgsArr().size(), 1);
}
