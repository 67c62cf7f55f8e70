// The post detail's middle row and picture row: the place text and its
// colour, the read count, the like picture (liked "dainzh", not liked
// "dianz"), the frames against their formulas on a wider screen, and the
// like tap reaching only a delegate that is set.
#include <gtest/gtest.h>

#include <QTest>

#include "HostConfig.h"
#include "ImageNamed.h"
#include "RemoteImage.h"
#include "Screen.h"
#include "ShuoShuoImgsCell.h"
#include "ShuoShuoMiddleCell.h"
#include "TestImages.h"
#include "Util.h"
#include "Value.h"

namespace postdetailrows {

class PostDetailRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Screen::setSize({375, 667});
    HostConfig::setApiHost("http://127.0.0.1:1/");
    TestImages::useSourceImages();
  }
  void TearDown() override {
    HostConfig::reset();
    ui::Screen::reset();
  }
};

struct CountingDelegate : MiddleCellDelegate {
  int taps = 0;
  void giveYesOrCancelYesBtnPressed() override { ++taps; }
};

QFont pixelFont(double size) {
  QFont f;
  f.setPixelSize(qRound(size));
  return f;
}

TEST_F(PostDetailRowsTest, MiddleRowShowsSourcePlaceAndCountInARowReusedAcrossPosts) {
  struct Case {
    const char *name;
    QVariantMap post;
    QString source, address, count;
    QColor colour;
  };
  const QColor grey(Qt::gray);
  const Case cases[] = {
      {"a place", {{"yl3", "诚信圈"}, {"Addresss", "北京市朝阳区"}, {"Count", 12}}, "诚信圈", "北京市朝阳区", "浏览:12",
       ShuoShuoMiddleCell::addressColor()},
      {"null place", {{"yl3", "诚信圈"}, {"Addresss", Value::null()}, {"Count", "3"}}, "诚信圈", "位置未知", "浏览:3", grey},
      {"no place", {{"yl3", "诚信圈"}, {"Count", 0}}, "诚信圈", "位置未知", "浏览:0", grey},
      {"nulls elsewhere", {{"yl3", Value::null()}, {"Addresss", "上海"}, {"Count", Value::null()}}, "", "上海", "浏览:",
       ShuoShuoMiddleCell::addressColor()},
  };
  // One cell for every case: a reused row keeps nothing of the post before.
  ShuoShuoMiddleCell cell(ui::TableViewCell::CellStyle::Default, "SHUOSHUOMIDDLECELL");
  for (const Case &c : cases) {
    cell.setSourceDataDic(c.post);
    EXPECT_EQ(cell.comeFromTitleLabel()->text(), "来自：") << c.name;
    EXPECT_EQ(cell.comeFromLabel()->text(), c.source) << c.name;
    EXPECT_EQ(cell.addressStr(), c.address) << c.name;
    EXPECT_EQ(cell.addressLabel()->text(), c.address) << c.name;
    EXPECT_EQ(cell.addressTextColor(), c.colour) << c.name;
    EXPECT_EQ(cell.readCountLabel()->text(), c.count) << c.name;
  }
}

TEST_F(PostDetailRowsTest, LikePictureFollowsTheFlagAndIsNotKept) {
  ShuoShuoMiddleCell cell(ui::TableViewCell::CellStyle::Default, "SHUOSHUOMIDDLECELL");
  for (bool liked : {true, false, true}) {
    cell.setGiveYesOrNo(liked);
    const QString name = liked ? "dainzh" : "dianz";
    EXPECT_EQ(cell.likeImageName(), name);
    ASSERT_FALSE(ui::Image::named(name).isNull()) << name.toStdString();
    EXPECT_EQ(cell.giveYesOrNoBtn()->currentBackgroundImage(), ui::Image::named(name));
  }
  EXPECT_NE(ui::Image::named("dainzh"), ui::Image::named("dianz"));
  // The record does not carry the flag back.
  cell.setSourceDataDic({{"IsCurrentZan", false}});
  EXPECT_EQ(cell.likeImageName(), "dainzh");
}

TEST_F(PostDetailRowsTest, MiddleRowFramesFollowTheFormulas) {
  const double W = 375, s = W / 320;
  const double addressWidth = W - 35 - 32 * s;
  struct Case {
    const char *name;
    QString address;  // empty: no record given (only the like flag)
  };
  const Case cases[] = {
      {"like flag before any record", QString()},
      {"short place", "北京"},
      {"place over three lines", QString(60, QChar(0x8857))},
  };
  for (const Case &c : cases) {
    ShuoShuoMiddleCell cell(ui::TableViewCell::CellStyle::Default, "SHUOSHUOMIDDLECELL");
    // As wide as the detail's table on the phone: the row lays out from its width.
    cell.resize(int(W), 100);
    cell.setGiveYesOrNo(false);
    if (!c.address.isEmpty()) cell.setSourceDataDic({{"Addresss", c.address}, {"Count", 1}});
    cell.layoutIfNeeded();
    const double h = Util::sizeWithString(c.address, QSizeF(addressWidth, 1e7), pixelFont(12 * s)).height();
    EXPECT_EQ(cell.lineLabel()->geometry(), QRect(10, 0, 365, 1)) << c.name;
    EXPECT_EQ(cell.readCountLabel()->geometry(), QRectF(W - 10 - 80 * s, 10, 80 * s, 12 * s).toRect()) << c.name;
    const QRectF title(10, 10, 36 * s + 5, 12 * s);
    EXPECT_EQ(cell.comeFromTitleLabel()->geometry(), title.toRect()) << c.name;
    EXPECT_EQ(cell.comeFromLabel()->geometry(),
              QRectF(title.right() + 5, 9, W - 10 - 24 * s - 80 * s - 10, 12 * s + 3).toRect())
        << c.name;
    const QRectF icon(10, title.bottom() + 10, 12 * s, 16 * s);
    EXPECT_EQ(cell.addressImg()->geometry(), icon.toRect()) << c.name;
    const QRectF address(icon.right() + 10, icon.top(), addressWidth, qMax(h + 1, 12 * s + 1));
    EXPECT_EQ(cell.addressLabel()->geometry(), address.toRect()) << c.name;
    EXPECT_EQ(cell.giveYesOrNoBtn()->geometry(), QRectF(W - 20 * s - 5, address.top() - 2, 20 * s, 20 * s).toRect())
        << c.name;
  }
  // The long place really wraps: the label grows past one line.
  ShuoShuoMiddleCell cell(ui::TableViewCell::CellStyle::Default, "SHUOSHUOMIDDLECELL");
  cell.setSourceDataDic({{"Addresss", QString(60, QChar(0x8857))}});
  EXPECT_GT(cell.addressLabel()->height(), 3 * 12 * s);
}

TEST_F(PostDetailRowsTest, LikeTapReachesOnlyASetDelegate) {
  ShuoShuoMiddleCell cell(ui::TableViewCell::CellStyle::Default, "SHUOSHUOMIDDLECELL");
  cell.resize(375, 80);
  cell.setGiveYesOrNo(false);
  ui::Button *button = cell.giveYesOrNoBtn();
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());  // no delegate: nothing happens
  CountingDelegate delegate;
  cell.setDelegate(&delegate);
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  EXPECT_EQ(delegate.taps, 1);
  // The row leaves its picture as it was: the page decides.
  EXPECT_EQ(cell.likeImageName(), "dianz");
}

TEST_F(PostDetailRowsTest, PictureRowShowsThePlaceholderAtItsDisplaySize) {
  ShuoShuoImgsCell cell(ui::TableViewCell::CellStyle::Default, "SHUOSHUOIMGCELL");
  cell.setImgSize(QSizeF(300, 200));
  EXPECT_EQ(cell.imgView()->geometry(), QRect(10, 0, 300, 200));
  const QUrl url("http://127.0.0.1:1/Upload/p.jpg");
  cell.setImgUrl(url);
  EXPECT_EQ(RemoteImage::currentURL(cell.imgView()), url.toString());
  ASSERT_FALSE(ui::Image::named("xiangce").isNull());
  EXPECT_EQ(RemoteImage::shownImage(cell.imgView()), ui::Image::named("xiangce"));
  // A reused row takes the next picture's size.
  cell.setImgSize(QSizeF(355, 120.4));
  EXPECT_EQ(cell.imgView()->geometry(), QRect(10, 0, 355, 120));
}

}  // namespace postdetailrows
