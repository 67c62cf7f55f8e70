// The circle card ("圈子详情"): the detail request and its failure alert, the
// tag chips, the member row and counts, the join button's states for every
// join reply, the report picker and the pages the blocks open.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "AlertController.h"
#include "BackGroundView.h"
#include "BarButtonItem.h"
#include "CircleDetailViewViewController.h"
#include "CircleItemsViewController.h"
#include "CirclesFixture.h"
#include "NavigationItem.h"
#include "PersonShowDetailViewController.h"
#include "ReportTableView.h"

namespace {

using circlestest::envelope;
using circlestest::kMe;

// Opens the card of circle 302 against scripted host replies and checks what it shows and sends.
// cardRecord() is the complete answer; the tests change single fields of it and openCard() serves
// it and waits for it to land. Waits and counts run over the requests recorded so far, so a test
// that opens several cards clears them before each one and pops back to the root after it. Joins
// and reports are then started on the page and their form fields compared.
const QString kCardDetailPath = QStringLiteral("/API/GetMyCircleDetailsByID");
const QString kCardJoinPath = QStringLiteral("/API/JoinMyCircle");
const QString kCardReportPath = QStringLiteral("/API/ReportInfo");

// Returns JSON as text because the record carries its member list as a string, not as an array.
// Thirty members from 500 run to 529, which leaves out the viewer, so the join button stays open.
QString memberList(int count, int firstId = 500) {
  QJsonArray list;
  for (int i = 0; i < count; ++i)
    list.append(QJsonObject{{"cruid", QString::number(firstId + i)}, {"yl4", QStringLiteral("成员%1").arg(i)}});
  return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// ID and qzID differ on purpose: 302 is what requests send, 100302 is what the card shows. yl7 and
// y are the two counts, read as "隐身(2人) 30人".
QJsonObject cardRecord() {
  return {{"ID", 302},           {"qName", "北京创业交流"},   {"HeaderImg", "Upload/Circle/302.jpg"},
          {"qzID", 100302},      {"createTime", "2026-03-05 10:00:00"}, {"bq", "创业,交流"},
          {"remark", "创业者的圈子"}, {"cruid", "77"},            {"yl6", "王芳"},
          {"yl7", 2},            {"y", 30},                  {"yl4", memberList(30)}};
}

class CircleCardTest : public CirclesFixture {
 protected:
  void SetUp() override {
    CirclesFixture::SetUp();
    // The card's sizes are checked on a 320-point phone: the window is one.
    window->resize(320, 568);
    QCoreApplication::processEvents();
  }
  // The reply is set before the page opens, since opening sends the request. The wait is for the
  // first request on record, so a caller opening a second card must clear the earlier ones. It
  // uses EXPECT because ASSERT cannot be used in a function that returns a value.
  CircleDetailViewViewController *openCard(const QJsonObject &record) {
    host.on(kCardDetailPath, {.body = envelope(1, record)});
    auto *page = open(CircleDetailViewViewController::initWithCircleID("302"));
    EXPECT_TRUE(waitFor(kCardDetailPath, 1));
    return page;
  }
  static QStringList chipTexts(CircleDetailViewViewController *page) {
    QStringList out;
    for (QLabel *chip : page->chips()) out << chip->text();
    return out;
  }
};

TEST_F(CircleCardTest, LoadsTheDetailAndBuildsTheContent) {
  // The reply is held back so that the title and the loading text can be read before any data
  // arrives.
  host.on(kCardDetailPath, {.body = envelope(1, cardRecord()), .hold = true});
  auto *page = open(CircleDetailViewViewController::initWithCircleID("302"));
  EXPECT_EQ(page->title(), "圈子详情");
  EXPECT_EQ(ui::StatusHud::statusText(), "数据加载中...");
  EXPECT_NE(page->navigationItem()->rightBarButtonItem(), nullptr);
  // Waits only until the request has reached the host, as its answer is still held.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kCardDetailPath).size() == 1; }));
  host.release();
  ASSERT_TRUE(waitFor(kCardDetailPath, 1));
  const TestHost::Request r = requestsTo(kCardDetailPath).first();
  EXPECT_EQ(r.form("id"), "302");
  EXPECT_EQ(r.formFields.size(), 1);
  EXPECT_FALSE(ui::StatusHud::isVisible());
  EXPECT_EQ(page->title(), "北京创业交流");
  EXPECT_EQ(page->numberLabel()->text(), "圈子ID:100302");
  EXPECT_EQ(page->membersCountLabel()->text(), "隐身(2人) 30人");
  // Thirty members on 320 points: six avatars, the seventh would pass 310.
  QList<int> xs;
  for (QLabel *a : page->memberAvatars()) xs << a->x();
  // Avatars are 40 wide and 45 apart: the sixth runs from 235 to 275, while a seventh would start
  // at 280 and end at 320.
  EXPECT_EQ(xs, (QList<int>{10, 55, 100, 145, 190, 235}));
  EXPECT_EQ(page->joinButton()->text(), "加入圈子");
  EXPECT_TRUE(page->joinButton()->isEnabled());
}

TEST_F(CircleCardTest, TagChipsFlowAndLeaveOutWhatIsTooWide) {
  struct Case {
    const char *name;
    QJsonValue bq;
    QStringList chips;
  };
  // The wide tag stands between two short ones, so the test shows that it is skipped and that the
  // tags after it are still placed.
  const QString wide(40, QChar(0x5BBD));  // forty CJK characters pass 300 points
  const Case cases[] = {
      {"two tags", "诚信,北京", {"诚信", "北京"}},
      {"null", QJsonValue::Null, {"无"}},
      {"empty", "", {""}},
      {"too wide in the middle", QStringLiteral("甲,%1,乙").arg(wide), {"甲", "乙"}},
  };
  for (const Case &c : cases) {
    host.clearRequests();
    QJsonObject record = cardRecord();
    record.insert("bq", c.bq);
    auto *page = openCard(record);
    EXPECT_EQ(chipTexts(page), c.chips) << c.name;
    const QList<QLabel *> chips = page->chips();
    // An empty string still makes one chip without text, 15 wide; only null gives "无".
    if (QString(c.name) == "empty") EXPECT_EQ(chips.first()->width(), 15) << c.name;
    if (chips.size() == 2) {
      EXPECT_EQ(chips[0]->x(), 10) << c.name;
      // The second chip starts 8 after the first one's right edge, also where a tag between them
      // was left out.
      EXPECT_EQ(chips[1]->x(), 10 + chips[0]->width() + 8) << c.name << ": no gap for the chip left out";
    }
    for (QLabel *chip : chips) EXPECT_EQ(chip->height(), 15) << c.name;
    hubNav->popToRootViewController(false);
    settle();
  }
}

TEST_F(CircleCardTest, NullsShowTheirPlaceholders) {
  QJsonObject record = cardRecord();
  record.insert("qzID", QJsonValue::Null);
  record.insert("yl4", QJsonValue::Null);
  auto *page = openCard(record);
  EXPECT_EQ(page->numberLabel()->text(), "圈子ID暂时木有");
  EXPECT_TRUE(page->memberAvatars().isEmpty());
  // Without a member list the viewer counts as no member, so joining stays possible.
  EXPECT_EQ(page->joinButton()->text(), "加入圈子");
  // Text that is not JSON is treated like null: the card still opens, without avatars.
  record.insert("yl4", "not json");
  hubNav->popToRootViewController(false);
  host.clearRequests();
  EXPECT_TRUE(openCard(record)->memberAvatars().isEmpty());
}

// An introduction of blanks, as an older copy stored it, takes the room of
// none: the blocks below it stand where they stand without one.
TEST_F(CircleCardTest, AnIntroductionOfBlanksShowsAsNone) {
  // Opens a card with the given introduction and returns where the creator block starts, then pops
  // it so the next call begins from the root again.
  auto creatorTop = [&](const QString &remark) {
    QJsonObject record = cardRecord();
    record.insert("remark", remark);
    host.clearRequests();
    const int top = openCard(record)->creatorBlock()->y();
    hubNav->popToRootViewController(false);
    settle();
    return top;
  };
  const int none = creatorTop("");
  EXPECT_EQ(creatorTop(" \n\n\n\u3000\n "), none);
  // Guards the comparison above: if a real introduction did not push the block down, equal
  // positions would prove nothing.
  EXPECT_GT(creatorTop("创业者的圈子"), none);
}

// A missing value never shows as "(null)" or "<null>", and a missing picture
// path asks the host for nothing.
TEST_F(CircleCardTest, MissingValuesShowNoNullTextAndAskNoPicture) {
  // Undefined stands for a key that is not in the record at all, which is a different case from a
  // key holding null.
  const QJsonValue absent = QJsonValue::Undefined;
  for (const QJsonValue &none : {absent, QJsonValue(QJsonValue::Null), QJsonValue("")}) {
    SCOPED_TRACE(none.isUndefined() ? "missing" : none.isNull() ? "null" : "empty");
    QJsonObject record = cardRecord();
    for (const char *key : {"qzID", "HeaderImg", "createTime", "yl7", "y"}) {
      if (none.isUndefined()) record.remove(key);
      else record.insert(key, none);
    }
    host.clearRequests();
    auto *page = openCard(record);
    EXPECT_EQ(page->numberLabel()->text(), "圈子ID暂时木有");
    // The units stay and only the numbers are left out.
    EXPECT_EQ(page->membersCountLabel()->text(), "隐身(人) 人");
    for (QLabel *label : page->view()->findChildren<QLabel *>()) {
      EXPECT_FALSE(label->text().contains("null")) << label->text().toStdString();
    }
    // Gives picture requests time to reach the host before the recorded ones are looked through.
    settle();
    for (const TestHost::Request &r : host.requests()) {
      // A path of "/" would mean that an empty picture path had been joined to the host's address
      // and asked for.
      EXPECT_NE(r.path, "/") << "the host's root";
      EXPECT_FALSE(r.path.contains("null")) << r.path.toStdString();
    }
    hubNav->popToRootViewController(false);
    settle();
  }
}

TEST_F(CircleCardTest, AMemberSeesJoined) {
  QJsonObject record = cardRecord();
  // Ids compare as integers: "0100231" is the viewer.
  record.insert("yl4", QStringLiteral(R"([{"cruid":"77"},{"cruid":"0%1","yl4":null}])").arg(kMe));
  // The viewer is the second member, with a leading zero in the id and a null name, and neither
  // may hide the match. The text differs from the one shown after a request has been sent.
  auto *page = openCard(record);
  EXPECT_EQ(page->joinButton()->text(), "已加入");
  EXPECT_FALSE(page->joinButton()->isEnabled());
}

TEST_F(CircleCardTest, JoinRepliesDecideHintAndButton) {
  struct Case {
    const char *name;
    TestHost::Reply reply;
    QString hint;
    // True when the reply counts as sent: the text changes and the button is disabled.
    bool selected;
  };
  // Results 1, 0 and -21 close the button; 22, 5 and a failed request leave it open. Results 5 and
  // 0 give no hint at all, so the hint and the button state have to be checked apart.
  const Case cases[] = {
      {"sent", {.body = envelope(1, QJsonValue::Null)}, "已发送请求", true},
      {"ten circles", {.body = envelope(22, QJsonValue::Null)}, "最多只能加入10个圈子哦", false},
      {"other positive", {.body = envelope(5, QJsonValue::Null)}, "", false},
      {"zero", {.body = envelope(0, QJsonValue::Null)}, "", true},
      {"pending", {.body = envelope(-21, QJsonValue::Null)}, "正在审核中...", true},
      {"no reply", {.status = 500, .body = "oops", .contentType = "text/plain"}, "网络异常", false},
  };
  for (const Case &c : cases) {
    host.clearRequests();
    auto *page = openCard(cardRecord());
    host.on(kCardJoinPath, c.reply);
    QTest::mouseClick(page->joinButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor(kCardJoinPath, 1)) << c.name;
    const TestHost::Request r = requestsTo(kCardJoinPath).first();
    // The circle travels in QZ_id; ID is always "0" here.
    EXPECT_EQ(r.form("ID"), "0") << c.name;
    EXPECT_EQ(r.form("QZ_id"), "302") << c.name;
    EXPECT_EQ(r.form("QZ_Name"), "北京创业交流") << c.name;
    EXPECT_EQ(r.form("cruid"), kMe) << c.name;
    EXPECT_EQ(r.form("cruidName"), "张伟") << c.name;
    EXPECT_EQ(r.form("WhyJoin"), "") << c.name;
    EXPECT_EQ(r.form("State"), "1") << c.name;
    EXPECT_EQ(r.form("tType"), "1") << c.name;
    // With the eight fields named above, the count shows that nothing else is sent.
    EXPECT_EQ(r.formFields.size(), 8) << c.name;
    // Goes through every hint and not just the expected one, so a wrong or additional hint fails
    // too; an empty expectation means that none may show.
    for (const char *h : {"已发送请求", "最多只能加入10个圈子哦", "正在审核中...", "网络异常"})
      EXPECT_EQ(hints().contains(QString::fromUtf8(h)), QString::fromUtf8(h) == c.hint) << c.name << ": " << h;
    EXPECT_EQ(page->joinButton()->text(), c.selected ? "已发送申请" : "加入圈子") << c.name;
    EXPECT_EQ(page->joinButton()->isEnabled(), !c.selected) << c.name;
    // A selected button sends nothing more.
    QTest::mouseClick(page->joinButton(), Qt::LeftButton);
    // Gives a request that should not have been sent time to arrive before it is counted.
    settle();
    if (c.selected) EXPECT_EQ(requestsTo(kCardJoinPath).size(), 1) << c.name;
    // A button left as it was asks again; that request lands before the next case counts.
    else EXPECT_TRUE(waitFor(kCardJoinPath, 2)) << c.name;
    hubNav->popToRootViewController(false);
    // Moves time on so that this case's hint is gone before the next case reads the hints.
    clock->advance(5);
    settle();
  }
}

// One join request a tap: the second click of a double click on 加入圈子
// while the request is out sends nothing; the answer opens it again.
TEST_F(CircleCardTest, ADoubleClickOnJoinSendsOneRequest) {
  auto *page = openCard(cardRecord());
  // Result 5 leaves the button open, so the last click can show that a new request is possible.
  // Holding the reply keeps the first request out while the second click comes.
  host.on(kCardJoinPath, {.body = envelope(5, QJsonValue::Null), .hold = true});
  QTest::mouseClick(page->joinButton(), Qt::LeftButton);
  QTest::mouseClick(page->joinButton(), Qt::LeftButton);
  ASSERT_TRUE(host.waitForHeld(1));
  // The first request has arrived; this leaves time for a second one, which would make the count
  // 2.
  settle();
  EXPECT_EQ(requestsTo(kCardJoinPath).size(), 1);
  host.release();
  ASSERT_TRUE(waitFor(kCardJoinPath, 1));
  EXPECT_EQ(page->joinButton()->text(), "加入圈子");
  host.on(kCardJoinPath, {.body = envelope(5, QJsonValue::Null)});
  QTest::mouseClick(page->joinButton(), Qt::LeftButton);
  EXPECT_TRUE(waitFor(kCardJoinPath, 2));
}

// A wider window places the same blocks across it (more member avatars in
// the row, the join button across the bar); a request already sent stays
// sent, and back at 320 the card is as it was.
TEST_F(CircleCardTest, BlocksFollowTheWindowAndTheJoinButtonKeepsItsState) {
  auto *page = openCard(cardRecord());
  host.on(kCardJoinPath, {.body = envelope(1, QJsonValue::Null)});
  QTest::mouseClick(page->joinButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor(kCardJoinPath, 1));
  ASSERT_EQ(page->joinButton()->text(), "已发送申请");
  // The widgets are remembered to compare them after resizing: new ones would mean the content had
  // been built again.
  QWidget *creator = page->creatorBlock();
  const QList<QLabel *> chips = page->chips();
  const int avatarsAt320 = int(page->memberAvatars().size());
  EXPECT_EQ(avatarsAt320, 6);
  // Grows first and then returns, to show that nothing lasting changed. At 690 the row holds (690
  // - 60) / 45 + 1 = 15 avatars, at 320 it holds 260 / 45 + 1 = 6; both are below the 30 members,
  // so the width alone sets the number.
  for (const int width : {690, 320}) {
    SCOPED_TRACE(width);
    window->resize(width, 950);
    settle();
    EXPECT_EQ(page->creatorBlock(), creator) << "placed again, not made again";
    EXPECT_EQ(page->chips(), chips);
    EXPECT_EQ(creator->width(), width);
    EXPECT_EQ(page->membersBlock()->width(), width);
    // The button keeps 15 on either side, hence the width less 30.
    EXPECT_EQ(page->joinButton()->geometry(), QRect(15, 10, width - 30, 30));
    EXPECT_EQ(page->joinButton()->text(), "已发送申请");
    EXPECT_FALSE(page->joinButton()->isEnabled());
    // 30 members: as many avatars as fit 45 apart from 10 to 10 before the edge.
    EXPECT_EQ(page->memberAvatars().size(), (width - 10 - 40 - 10) / 45 + 1);
    for (QLabel *a : page->memberAvatars()) EXPECT_LE(a->geometry().right(), width - 10);
  }
}

TEST_F(CircleCardTest, TheReportPickerSendsTheCircleReport) {
  auto *page = openCard(cardRecord());
  EXPECT_EQ(page->bodyArray(), QStringList({"欺诈骗钱", "色情暴力", "广告骚扰", "其他"}));
  ReportTableView *panel = page->reportTable();
  EXPECT_EQ(panel->titleString(), "选择举报类型");
  // Comes to 226: each of the four reasons takes 33, so a reason more or less changes the height.
  EXPECT_NEAR(panel->height(), 14 + 40 + 4 * (13 + 20) + 40, 1);
  // Closed, the panel starts right at the view's lower edge and so lies wholly outside it.
  EXPECT_EQ(panel->y(), page->view()->height());
  page->navigationItem()->rightBarButtonItem()->trigger();
  EXPECT_TRUE(page->backgroundView()->isVisible());
  // Moves the clock past the slide before the end position is read.
  clock->advance(0.6);
  QCoreApplication::processEvents();
  // QRect::bottom() is the last row inside the rectangle, so 1 is added to compare it with a
  // height.
  EXPECT_EQ(static_cast<QWidget *>(panel)->geometry().bottom() + 1, page->view()->height());
  page->cancelBtnPressed();
  clock->advance(0.6);
  QCoreApplication::processEvents();
  EXPECT_FALSE(page->backgroundView()->isVisible());
  EXPECT_EQ(panel->y(), page->view()->height());

  host.on(kCardReportPath, {.body = envelope(1, QJsonValue::Null)});
  // Opened again because the cancel above had closed it; the choice is then handed to the page
  // directly.
  page->barButtonItemPressed();
  page->okButtonPressedWithSelectedRow(3);
  ASSERT_TRUE(waitFor(kCardReportPath, 1));
  const TestHost::Request r = requestsTo(kCardReportPath).first();
  // The type sent is the row plus one: row 3, the last reason, goes out as "4".
  EXPECT_EQ(r.form("type"), "4");
  EXPECT_EQ(r.form("content"), "");
  EXPECT_EQ(r.form("cruid"), kMe);
  EXPECT_EQ(r.form("ztType"), "3");
  EXPECT_EQ(r.form("ztID"), "302");
  EXPECT_TRUE(hints().contains("举报成功，等待审核"));
  // -1 stands for no row chosen. The count below stays at 1 because the earlier report is still on
  // record.
  page->okButtonPressedWithSelectedRow(-1);
  settle();
  EXPECT_EQ(requestsTo(kCardReportPath).size(), 1) << "no reason chosen sends nothing";
}

TEST_F(CircleCardTest, BlocksOpenTheCreatorAndTheMemberStatistics) {
  auto *page = openCard(cardRecord());
  QTest::mouseClick(page->creatorBlock(), Qt::LeftButton, {}, QPoint(100, 45));
  auto *person = qobject_cast<PersonShowDetailViewController *>(top());
  ASSERT_NE(person, nullptr);
  // Back to the card first, as the person page would otherwise cover the block clicked next.
  hubNav->popViewController(false);
  settle();
  QTest::mouseClick(page->membersBlock(), Qt::LeftButton, {}, QPoint(100, 45));
  auto *items = qobject_cast<CircleItemsViewController *>(top());
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->circleID(), "302");
}

TEST_F(CircleCardTest, AFailedDetailAlertsAndGoesBack) {
  // A refused result and a server error must look the same to the member: one alert, no content,
  // and back.
  const TestHost::Reply replies[] = {
      {.body = envelope(0, QJsonValue::Null)},
      {.status = 500, .body = "oops", .contentType = "text/plain"},
  };
  for (const TestHost::Reply &reply : replies) {
    host.clearRequests();
    host.on(kCardDetailPath, reply);
    auto *page = open(CircleDetailViewViewController::initWithCircleID("302"));
    ASSERT_TRUE(waitFor(kCardDetailPath, 1));
    const QList<ui::AlertController *> alerts = ui::AlertController::visibleAlertControllers();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first()->message(), "数据获取失败，请返回重试");
    // The button exists only once a detail has arrived, so code that uses it before then must
    // expect null.
    EXPECT_EQ(page->joinButton(), nullptr) << "no content";
    alerts.first()->tapButton("好的");
    clock->advance(1);
    settle();
    // The page is only compared by address here, never used, since it may already be deleted once
    // it has been left.
    EXPECT_NE(top(), page);
  }
}

}  // namespace
