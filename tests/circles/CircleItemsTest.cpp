// "圈子成员": the member ids from "peopleData", seven avatars of nine on 320
// points, the sex shares rounded in single precision and the age shares by
// integer division, "Count" 0, the "未知" column, the failure alert and the
// panel opening the member list.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "ExpectedGrowth.h"
#include "AlertController.h"
#include "CircleItemsViewController.h"
#include "CirclesFixture.h"
#include "GroupItemsViewController.h"

namespace {

using circlestest::envelope;

const QString kStatsPath = QStringLiteral("/API/GetMyCirclePeopleDetails");

// Nine people but a "Count" of 3: the avatars are drawn from "people", while the shares are worked
// out from the counts, so the two need not agree. The first person has a null picture, so a
// missing head image is covered too.
QJsonObject statsRecord() {
  QJsonArray people;
  for (int i = 0; i < 9; ++i)
    people.append(QJsonObject{{"cruid", 500 + i}, {"yl4", QStringLiteral("成员%1").arg(i)},
                              {"HeadImg", i == 0 ? QJsonValue(QJsonValue::Null) : QJsonValue("Upload/Head/x.jpg")}});
  // Split at the commas, this gives an empty piece and " 503" with a leading space. Both are
  // dropped, the second one whole and not trimmed, which leaves 500, 501, 502 and 504.
  return {{"peopleData", "500,501,,502, 503,504"},
          {"people", people},
          {"Count", 3},
          {"Nan", 2},
          {"Nv", 1},
          {"o_h", 0},
          {"jlh", 2},
          {"blh", 0},
          {"qlh", 0},
          {"liulh", 0},
          {"wlh", 0}};
}

class CircleItemsTest : public CirclesFixture {
 protected:
  // The base set-up comes first because the window has to exist before it is resized. The
  // positions and heights expected below hold for a width of 320.
  void SetUp() override {
    CirclesFixture::SetUp();
    window->resize(QSizeF(320, 568).toSize());
  }
  CircleItemsViewController *openStats(const QJsonObject &data) {
    host.on(kStatsPath, {.body = envelope(1, data)});
    auto *page = open(CircleItemsViewController::initWIthCircleID("302"));
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions return without a value and
    // can't be used in a function that returns the page.
    EXPECT_TRUE(waitFor(kStatsPath, 1));
    return page;
  }
  // Texts in column order, from the youngest group to the unknown one at the end.
  static QStringList shares(CircleItemsViewController *page) {
    QStringList out;
    for (QLabel *l : page->ageShareLabels()) out << l->text();
    return out;
  }
};

TEST_F(CircleItemsTest, PanelsFromTheReply) {
  CircleItemsViewController *page = openStats(statsRecord());
  EXPECT_EQ(page->title(), "圈子成员");
  EXPECT_EQ(requestsTo(kStatsPath).first().form("mcid"), "302");
  EXPECT_EQ(page->cruIDs(), (QStringList{"500", "501", "502", "504"})) << "empty and blank pieces dropped";
  EXPECT_TRUE(page->membersPanel()->isVisible());
  EXPECT_TRUE(page->menLabel()->isVisible());
  // The avatars start at 10 and follow every 45 points. The seventh stands at 280; an eighth would
  // start at 325, past the window's edge, so two of the nine are left out.
  QList<int> xs;
  for (QLabel *a : page->avatars()) xs << a->x();
  EXPECT_EQ(xs, (QList<int>{10, 55, 100, 145, 190, 235, 280}));
  // 2 of 3 men: 66.67 rounds to 67; 2 of 3 in "90后": 66 by integer division.
  EXPECT_EQ(page->menLabel()->text(), "67%    男2人");
  EXPECT_EQ(page->womenLabel()->text(), "33%    女1人");
  // The last column is what "Count" leaves after the known ages: 3 - 2 = 1, and 100 / 3 is cut to
  // 33. Cut shares need not add up to 100; here they give 99.
  EXPECT_EQ(shares(page), (QStringList{"0%", "66%", "0%", "0%", "0%", "0%", "33%"}));
}

TEST_F(CircleItemsTest, AgeSharesAndTheUnknownColumn) {
  QJsonObject data = statsRecord();
  // Four members with one in each of two age groups leave 4 - 1 - 1 = 2 unknown, hence 50%.
  data.insert("Count", 4);
  data.insert("jlh", 1);
  data.insert("blh", 1);
  CircleItemsViewController *page = openStats(data);
  EXPECT_EQ(shares(page), (QStringList{"0%", "25%", "25%", "0%", "0%", "0%", "50%"}));
  const QList<QWidget *> bars = page->ageBars();
  ASSERT_EQ(bars.size(), 7);
  // At this window size a bar is one point high per percent, so 25% gives 25 and an empty group a
  // bar of height 0.
  EXPECT_EQ(bars[1]->height(), qRound(25.0));
  EXPECT_EQ(bars[0]->height(), 0);
  // 2 - 5 would be -3 when the host's figures contradict each other; the count stops at 0.
  EXPECT_EQ(CircleItemsViewController::unknownAgeCount({{"Count", 2}, {"jlh", 5}}), 0) << "never below 0";
}

// Each column's share and name stand over its bar, as wide as the bar.
TEST_F(CircleItemsTest, ShareAndNameLabelsTakeTheirColumnsFrame) {
  // Two columns have a share here, 25% and 75%, and the other five have bars of no height. Their
  // labels must still line up, so a flat bar has to keep its position and width.
  QJsonObject data = statsRecord();
  data.insert("Count", 4);
  data.insert("jlh", 1);
  CircleItemsViewController *page = openStats(data);
  const QList<QWidget *> bars = page->ageBars();
  const QList<QLabel *> labels = page->ageShareLabels();
  ASSERT_EQ(bars.size(), 7);
  ASSERT_EQ(labels.size(), 7);
  const QStringList names{"00后", "90后", "80后", "70后", "60后", "60前", "未知"};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(labels[i]->x(), bars[i]->x());
    EXPECT_EQ(labels[i]->width(), bars[i]->width());
    // The name labels are looked up by their text among the chart's direct children, so a renamed
    // or nested label fails the assertion below instead of being passed over.
    QLabel *name = nullptr;
    for (QLabel *l : bars[i]->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
      if (l->text() == names[i]) name = l;
    ASSERT_TRUE(name);
    EXPECT_EQ(name->x(), bars[i]->x());
    EXPECT_EQ(name->width(), bars[i]->width());
  }
}

TEST_F(CircleItemsTest, NoMembersGiveZeroShares) {
  QJsonObject data = statsRecord();
  // A count of 0 is the divisor of all the shares, so it has to give "0%" before any division.
  data.insert("Count", 0);
  data.insert("Nan", 0);
  data.insert("Nv", 0);
  data.insert("jlh", 0);
  // The two fields are taken out altogether, not emptied: a reply without them has to give empty
  // lists while the seven columns remain.
  data.remove("people");
  data.remove("peopleData");
  CircleItemsViewController *page = openStats(data);
  EXPECT_EQ(page->menLabel()->text(), "0%    男0人");
  EXPECT_EQ(page->womenLabel()->text(), "0%    女0人");
  EXPECT_EQ(shares(page), QStringList(7, "0%"));
  EXPECT_TRUE(page->avatars().isEmpty());
  EXPECT_TRUE(page->cruIDs().isEmpty());
}

TEST_F(CircleItemsTest, SexSharesRoundInSinglePrecision) {
  struct Case {
    int n, count;
    const char *text;
  };
  // 1 of 8 is 12.5 and rounds up to 13, where the age columns' integer division would give 12. A
  // count of 0 gives "0%" even with 3 members of that sex.
  const Case cases[] = {{1, 4, "25%"}, {2, 3, "67%"}, {1, 3, "33%"}, {1, 8, "13%"}, {0, 5, "0%"}, {3, 0, "0%"}};
  for (const Case &c : cases)
    EXPECT_EQ(CircleItemsViewController::sexShare(c.n, c.count), c.text) << c.n << "/" << c.count;
}

TEST_F(CircleItemsTest, ThePanelOpensTheMemberList) {
  CircleItemsViewController *page = openStats(statsRecord());
  QTest::mouseClick(page->membersPanel(), Qt::LeftButton, {}, QPoint(30, 80));
  auto *list = qobject_cast<GroupItemsViewController *>(top());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->title(), "圈子成员");
}

TEST_F(CircleItemsTest, AFailedLoadAlertsAndGoesBack) {
  // Scripted here and not through openStats, which wraps its data in a successful reply.
  host.on(kStatsPath, {.body = envelope(0, QJsonValue::Null)});
  auto *page = open(CircleItemsViewController::initWIthCircleID("302"));
  ASSERT_TRUE(waitFor(kStatsPath, 1));
  const QList<ui::AlertController *> alerts = ui::AlertController::visibleAlertControllers();
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_EQ(alerts.first()->message(), "数据获取失败，请返回重试");
  alerts.first()->tapButton("好的");
  // The test moves the clock on by a second after the tap, and only then looks whether the page
  // has gone.
  clock->advance(1);
  settle();
  EXPECT_NE(top(), page);
}

// A wider window scales the chart, which stays inside its white block, and
// shows the avatars the panel has room for; a narrower one takes them back.
TEST_F(CircleItemsTest, PanelsFollowTheWindowsWidth) {
  CircleItemsViewController *page = openStats(statsRecord());
  QWidget *chart = page->ageBars().first()->parentWidget();
  QWidget *block = chart->parentWidget();
  // The page is built at 320, grows to 690 and shrinks back. The second size is what shows that
  // the two extra avatars are taken away again and the chart returns to its first measures.
  for (const QSize size : {QSize(690, 950), QSize(320, 568)}) {
    SCOPED_TRACE(size.width());
    window->resize(size);
    settle();
    const double s = expectedgrowth::scaled(size.width(), size.height());
    EXPECT_EQ(page->membersPanel()->width(), size.width());
    EXPECT_EQ(block->width(), size.width());
    // The chart's frame is 10, 25, 300, 135 at scale 1, relative to its white block. It is scaled
    // as a rectangle and then rounded, so the expectation rounds in the same way.
    EXPECT_EQ(chart->geometry(), QRectF(10 * s, 25 * s, 300 * s, 135 * s).toRect());
    EXPECT_TRUE(QRect(QPoint(0, 0), block->size()).contains(chart->geometry()));
    EXPECT_EQ(page->ageShareLabels().first()->font().pixelSize(), qRound(8 * s));
    // Nine members: all nine at 690, seven at 320.
    EXPECT_EQ(page->avatars().size(), size.width() == 690 ? 9 : 7);
    for (QLabel *a : page->avatars()) EXPECT_TRUE(a->isVisible());
  }
}

}  // namespace
