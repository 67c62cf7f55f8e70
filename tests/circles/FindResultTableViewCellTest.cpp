// A circle row: counts with nulls, the "无" chip, chips that no longer fit
// skipped while later, shorter ones still show, and a reused row that keeps
// no chip of its earlier circle.
#include <gtest/gtest.h>

#include <QLabel>

#include "FindResultTableViewCell.h"
#include "HostConfig.h"
#include "ImageView.h"
#include "RemoteImage.h"
#include "Screen.h"
#include "Value.h"

namespace {

QStringList chipTexts(const FindResultTableViewCell &cell) {
  QStringList out;
  for (QLabel *chip : cell.chips()) out << chip->text();
  return out;
}

class FindResultTableViewCellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Screen::setSize({320, 568});
    HostConfig::setApiHost("http://127.0.0.1:1/");
  }
  void TearDown() override {
    HostConfig::reset();
    ui::Screen::reset();
  }
};

TEST_F(FindResultTableViewCellTest, FillsNameCountsChipsAndAvatar) {
  const QString wide = QString(21, QChar(0x5B57));   // room for it after one chip, not after two
  const QString tooWide = QString(30, QChar(0x5B57));  // wider than any strip
  struct Case {
    const char *name;
    QVariantMap circle;
    QString counts;
    QStringList chips;
    QString avatar;
  };
  const Case cases[] = {
      {"counts and tags", {{"qName", "诚信圈"}, {"y", 12}, {"yl5", "30"}, {"bq", "诚信,北京"}, {"HeaderImg", "Upload/c.jpg"}},
       "12人-30条", {"诚信", "北京"}, "http://127.0.0.1:1/Upload/c.jpg"},
      {"nulls", {{"qName", "空圈"}, {"y", Value::null()}, {"yl5", Value::null()}, {"bq", Value::null()},
                 {"HeaderImg", Value::null()}},
       "0人-0条", {"无"}, ""},
      {"missing keys", {{"qName", "空圈"}}, "0人-0条", {"无"}, ""},
      // Made without tags: no empty chip.
      {"empty tags", {{"qName", "空圈"}, {"bq", ""}}, "0人-0条", {"无"}, ""},
      // A circle made without a picture: the host's root is never asked for.
      {"empty picture path", {{"qName", "新圈"}, {"HeaderImg", ""}}, "0人-0条", {"无"}, ""},
      {"a middle chip past the room left", {{"qName", "x"}, {"bq", "诚信," + wide + ",北京"}}, "0人-0条",
       {"诚信", "北京"}, ""},
      {"a chip wider than the strip", {{"qName", "x"}, {"bq", tooWide + ",北京"}}, "0人-0条", {"北京"}, ""},
  };
  for (const Case &c : cases) {
    FindResultTableViewCell cell(ui::TableViewCell::CellStyle::Default, "ManageCircleViewControllerCell2");
  cell.resize(320, 60);
    cell.resize(320, 60);
    cell.setData(c.circle);
    EXPECT_EQ(cell.name()->text(), c.circle.value("qName").toString()) << c.name;
    EXPECT_EQ(cell.number()->text(), c.counts) << c.name;
    EXPECT_EQ(chipTexts(cell), c.chips) << c.name;
    EXPECT_EQ(RemoteImage::currentURL(cell.icon()), c.avatar) << c.name;
    for (QLabel *chip : cell.chips()) {
      EXPECT_EQ(chip->height(), 15) << c.name;
      EXPECT_EQ(chip->y(), 10) << c.name;
      EXPECT_LE(chip->geometry().right() + 1 + 8, 320 - 10) << c.name;
    }
  }
}

TEST_F(FindResultTableViewCellTest, AReusedRowDropsTheChipsOfItsEarlierCircle) {
  FindResultTableViewCell cell(ui::TableViewCell::CellStyle::Default, "ManageCircleViewControllerCell2");
  cell.resize(320, 60);
  cell.setData({{"qName", "甲"}, {"bq", "一,二,三"}});
  QWidget *strip = cell.subtitles();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(chipTexts(cell), (QStringList{"一", "二", "三"}));
  cell.setData({{"qName", "乙"}, {"bq", "四"}, {"HeaderImg", "Upload/b.jpg"}});
  EXPECT_EQ(cell.subtitles(), strip);
  EXPECT_EQ(chipTexts(cell), (QStringList{"四"}));
  EXPECT_EQ(strip->findChildren<QLabel *>().size(), 1);
  // Back to a circle without an avatar: the placeholder, not the last picture.
  cell.setData({{"qName", "丙"}, {"HeaderImg", Value::null()}});
  EXPECT_EQ(RemoteImage::currentURL(cell.icon()), "");
  EXPECT_EQ(chipTexts(cell), (QStringList{"无"}));
}

}  // namespace
