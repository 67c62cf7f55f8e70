// The post row of the member's own posts and the favourites: texts from the
// record with nulls shown empty, the layout from the screen width, and the
// avatar asked for the poster.
#include <QLabel>

#include "ExpectedGrowth.h"
#include "AllSupplyOrDemandCell.h"
#include "ElidedLabel.h"
#include "ImageView.h"
#include "Screen.h"
#include "SupplyFixture.h"
#include "SupplyOrDemandCell.h"
#include "SupplyViewKit.h"
#include "UIImageViewHeadImage.h"
#include "Value.h"

class SupplyOrDemandCellTest : public SupplyFixture {};

TEST_F(SupplyOrDemandCellTest, TextsFromTheRecordAndNullsShowEmpty) {
  struct Case {
    const char *name;
    QVariant title, publisher, time, content;
  };
  // "nulls" has the keys with a null value, while "missing" has no keys at all. "numbers" checks
  // that numbers are turned into text, with 0 shown as a value and not as an empty field.
  const Case cases[] = {
      {"whole", QStringLiteral("求购二手叉车"), QStringLiteral("张伟"), QStringLiteral("2026-12-01 09:30"),
       QStringLiteral("三吨以上，九成新")},
      {"nulls", Value::null(), Value::null(), Value::null(), Value::null()},
      {"missing", QVariant(), QVariant(), QVariant(), QVariant()},
      {"numbers", 2026, 7, 0, 3.5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QVariantMap post{{QStringLiteral("ID"), 9}, {QStringLiteral("CRUID"), 1002500}};
    const QList<std::pair<QString, QVariant>> fields{{QStringLiteral("Title"), c.title},
                                                     {QStringLiteral("yl3"), c.publisher},
                                                     {QStringLiteral("create_Time"), c.time},
                                                     {QStringLiteral("Content"), c.content}};
    // An invalid QVariant stands for a key that is left out. A null from Value::null() has to pass
    // this test, or the two cases would be the same.
    for (const auto &[key, value] : fields)
      if (value.isValid()) post.insert(key, value);
    SupplyOrDemandCell cell(ui::TableViewCell::CellStyle::Default, QStringLiteral("cell"));
    cell.setSupplyOrDemandDic(post);
    auto shown = [](const QVariant &v) { return v.isValid() && !Value::isNull(v) ? Value::str(v) : QString(); };
    EXPECT_EQ(cell.titleLabel()->text(), shown(c.title));
    EXPECT_EQ(cell.publisherLabel()->text(), shown(c.publisher));
    EXPECT_EQ(cell.publishTimeLabel()->text(), shown(c.time));
    EXPECT_EQ(cell.contentLabel()->text(), shown(c.content));
    // The cell gives the record back unchanged: nulls are shown as empty texts but are not
    // replaced in the data.
    EXPECT_EQ(cell.supplyOrDemandDic(), post);
    EXPECT_EQ(UIImageViewHeadImage::usernameOf(cell.iconImg()), QStringLiteral("1002500"));
  }
}

TEST_F(SupplyOrDemandCellTest, LayoutFollowsTheRowsWidth) {
  // One row laid out at each width in turn, as a list reuses it.
  SupplyOrDemandCell cell;
  cell.setSupplyOrDemandDic({{QStringLiteral("CRUID"), 1002500}, {QStringLiteral("Title"), QStringLiteral("t")}});
  // The widths go up, down and up again, so a frame or font left over from the previous width
  // shows in either direction.
  for (double width : {320.0, 414.0, 375.0, 690.0}) {
    SCOPED_TRACE(width);
    // u is the growth factor and s the side of the avatar. With u = 1 the avatar is 39 wide and
    // the row 66 high.
    const double u = expectedgrowth::scaled(width, ui::Screen::height()), s = 24 * u + 15;
    cell.resize(int(width), qRound(30 + 36 * u));
    cell.layoutIfNeeded();
    const QRect icon = cell.iconImg()->geometry();
    EXPECT_EQ(icon, QRect(10, 5, qRound(s), qRound(s)));
    EXPECT_DOUBLE_EQ(cell.iconImg()->cornerRadius(), s / 2);
    // QRect's bottom() and right() name the last pixel inside, so + 6 leaves a gap of 5 and + 11 a
    // gap of 10. With u = 1 the avatar covers rows 5 to 43, and the publisher starts at 49.
    EXPECT_EQ(cell.publisherLabel()->geometry(), QRect(0, icon.bottom() + 6, qRound(24 * u + 35), qRound(10 * u)));
    const int left = icon.right() + 11;
    // Leaves 10 free at the row's right edge. With u = 1 and a width of 320 the avatar ends at 48,
    // so the title starts at 59, is 251 wide and ends before 310.
    EXPECT_EQ(cell.titleLabel()->geometry(), QRect(left, 10, qRound(width - icon.right() - 21), qRound(14 * u)));
    EXPECT_EQ(cell.publishTimeLabel()->geometry().topLeft(), QPoint(left, cell.titleLabel()->geometry().bottom() + 6));
    // Measured from the publisher's right edge, not the avatar's, though the time starts at the
    // title's left. With u = 1 the publisher ends at 58, so the time too is 251 wide at 320.
    EXPECT_EQ(cell.publishTimeLabel()->width(), qRound(width - cell.publisherLabel()->geometry().right() - 11));
    EXPECT_EQ(cell.contentLabel()->geometry().topLeft(),
              QPoint(left, cell.publishTimeLabel()->geometry().bottom() + 6));
    EXPECT_EQ(cell.lineLabel()->geometry(), QRect(0, cell.contentLabel()->geometry().bottom() + 10, qRound(width), 1));
    EXPECT_EQ(cell.lineLabel()->palette().color(QPalette::Window), QColor(222, 222, 222));
    // Rounded to the nearest pixel, where the home's row cuts the fraction off: at u = 1.25 the
    // title is 18 here and 17 there.
    EXPECT_EQ(cell.titleLabel()->font().pixelSize(), qRound(14 * u));
    EXPECT_EQ(cell.contentLabel()->font().pixelSize(), qRound(12 * u));
  }
}

TEST_F(SupplyOrDemandCellTest, LongTextsEndInAnEllipsisWithinTheRow) {
  // The home's rows and the member's own rows alike.
  const QString longTitle = QStringLiteral("供应新鲜有机蔬菜直供各大超市与餐厅长期合作欢迎来电");
  const QString longContent = QStringLiteral("供应新鲜有机蔬菜，诚信经营，欢迎联系洽谈。编号5012，量大从优，送货上门。");
  const QVariantMap post{{QStringLiteral("CRUID"), 1002500},
                         {QStringLiteral("Title"), longTitle},
                         {QStringLiteral("Content"), longContent},
                         {QStringLiteral("create_Time"), QStringLiteral("2026-12-13 23:18:48")},
                         {QStringLiteral("yl3"), QStringLiteral("欧阳长名字的发布者")}};
  SupplyOrDemandCell own;
  own.resize(int(ui::Screen::width()), 80);
  own.setSupplyOrDemandDic(post);
  own.layoutIfNeeded();
  AllSupplyOrDemandCell home(AllSupplyOrDemandCell::kReuseIdentifier);
  home.resize(int(ui::Screen::width()), 80);
  home.setSupplyOrDemandDic(post);
  home.layoutIfNeeded();
  const QList<QLabel *> labels{own.titleLabel(), own.contentLabel(), home.titleLabel(), home.contentLabel()};
  for (QLabel *label : labels) {
    SCOPED_TRACE(label->text().toStdString());
    // text() keeps the whole string and shownText() is what gets drawn, so the ellipsis is looked
    // for only in the latter.
    auto *elided = qobject_cast<ui::ElidedLabel *>(label);
    ASSERT_NE(elided, nullptr);
    EXPECT_TRUE(elided->shownText().endsWith(QChar(0x2026))) << elided->shownText().toStdString();
    EXPECT_LE(label->x() + label->fontMetrics().horizontalAdvance(elided->shownText()), int(ui::Screen::width()));
  }
  EXPECT_EQ(own.contentLabel()->text(), longContent) << "the whole text is kept";
  // A text that fits is drawn whole.
  own.setSupplyOrDemandDic({{QStringLiteral("Title"), QStringLiteral("求购叉车")}});
  // No layout pass comes between the new record and this check, so the drawn text has to follow
  // the new text at once and drop the old ellipsis.
  EXPECT_EQ(qobject_cast<ui::ElidedLabel *>(own.titleLabel())->shownText(), QStringLiteral("求购叉车"));
}

// A home row made at one width and reused at another lays itself out as a
// row made at that width: the same frames and fonts, every part inside the
// row (the time beside the badge ends where the title ends).
TEST_F(SupplyOrDemandCellTest, AHomeRowReusedAtAnotherWidthIsLaidOutForIt) {
  const QVariantMap post{{QStringLiteral("CRUID"), 1002500},
                         {QStringLiteral("Title"), QStringLiteral("求购二手叉车")},
                         {QStringLiteral("create_Time"), QStringLiteral("2026-12-13 23:18:48")},
                         {QStringLiteral("Content"), QStringLiteral("三吨以上，九成新")},
                         {QStringLiteral("yl3"), QStringLiteral("张伟")}};
  // Fills the row, lays it out and writes down each part as one line of class, position, size and
  // font, such as "QLabel 59,10 251x14 px14". Two rows can then be compared whole, and a failure
  // names the part that differs.
  const auto layoutAt = [&post](AllSupplyOrDemandCell &cell, int width) {
    cell.resize(width, qRound(AllSupplyOrDemandCell::cellHeight(width)));
    cell.setSupplyOrDemandDic(post);
    cell.layoutIfNeeded();
    QStringList parts;
    for (QWidget *w : cell.contentView()->findChildren<QWidget *>())
      parts << QStringLiteral("%1 %2,%3 %4x%5 px%6")
                   .arg(QString::fromLatin1(w->metaObject()->className()))
                   .arg(w->x())
                   .arg(w->y())
                   .arg(w->width())
                   .arg(w->height())
                   .arg(w->font().pixelSize());
    return parts;
  };
  AllSupplyOrDemandCell reused;
  // Begins with the widest, so the reused row first has to shrink and then grow again, while a
  // fresh row at each width gives the layout to match.
  for (int width : {690, 320, 375}) {
    SCOPED_TRACE(width);
    AllSupplyOrDemandCell fresh;
    EXPECT_EQ(layoutAt(reused, width), layoutAt(fresh, width));
    const double u = expectedgrowth::scaled(width, ui::Screen::height());
    EXPECT_EQ(reused.titleLabel()->font().pixelSize(), int(14 * u));
    EXPECT_EQ(reused.iconButton()->width(), qRound(24 * u + 15));
    // Hidden and empty parts are left out, since their frames show nothing. The others are mapped
    // to the row's own coordinates, as a part may sit inside another widget.
    for (QWidget *w : reused.contentView()->findChildren<QWidget *>())
      if (!w->isHidden() && !w->size().isEmpty())
        EXPECT_TRUE(reused.rect().contains(QRect(w->mapTo(&reused, QPoint(0, 0)), w->size())))
          << w->metaObject()->className() << " at " << w->x() << "," << w->y() << " " << w->width();
    EXPECT_EQ(reused.timeLabel()->geometry().right(), reused.titleLabel()->geometry().right());
  }
}
