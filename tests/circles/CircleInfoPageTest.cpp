// "圈子资料": the detail request, the rows and footer by role, the sections
// (tag chips, member strip), the failure alert, each row's page, the
// reloads, and the settings actions: hiding, search permission, report,
// dissolving and leaving.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QWheelEvent>

#include "BackGroundView.h"
#include "CircleDetailViewController.h"
#include "CirclesFixture.h"
#include "CircleItemsViewController.h"
#include "CreateCircleViewController.h"
#include "EditCircleViewController.h"
#include "ImChatService.h"
#include "NavigationItem.h"
#include "NoticesViewController.h"
#include "NotificationCenter.h"
#include "PersonShowDetailViewController.h"
#include "PicturesViewController.h"
#include "BarButtonItem.h"
#include "ActionWindow.h"

namespace {

using circlestest::envelope;

// Runs the circle detail page against a scripted host and checks what it shows, what it sends and
// where it leads. infoRecord builds the reply for a given role, and openPage scripts it, opens the
// page and waits for the detail request. From there the tests call the page's handlers, directly
// or through tapRow, and compare form fields, detail texts, hints or the top of the stack. A
// path's reply has to be scripted before the action that requests it. detailLoads mirrors the
// number of detail requests so far, so a test that triggers a reload has to count it too.
const QString kDetailPath = QStringLiteral("/api/ViewData/GetMyCircleDetailsByID");
// Hiding and search permission share the last path segment but not the prefix, and only the hiding
// request carries a cruid, so the two constants are not interchangeable.
const QString kHidePath = QStringLiteral("/api/ViewData/UpdateMyCircleConfig");
const QString kSearchPath = QStringLiteral("/API/UpdateMyCircleConfig");
const QString kReportPath = QStringLiteral("/API/ReportInfo");
const QString kDissolvePath = QStringLiteral("/API/JieSanCircles");

// Builds the member list with the signed-in member first when myRole is not 0. The loop is bounded
// by the list's size, so count includes that entry: infoMembers(3, 3) gives 100231, 200 and 201,
// while infoMembers(3, 0) gives 200, 201 and 202.
QJsonArray infoMembers(int count, int myRole) {
  QJsonArray list;
  if (myRole) list.append(QJsonObject{{"cruid", 100231}, {"yl", myRole}, {"yl4", "张伟"}, {"yl5", "Upload/Head/100231.jpg"}});
  // The other members carry cruid as a string and null for yl4 and yl5, unlike the first entry's
  // number and texts, so the page meets both forms in one list.
  for (int i = 0; list.size() < count; ++i)
    list.append(QJsonObject{{"cruid", QString::number(200 + i)}, {"yl", 1}, {"yl4", QJsonValue::Null}, {"yl5", QJsonValue::Null}});
  return list;
}

// yl4 is a string holding serialized JSON, not a nested array, so a test that swaps the list has
// to serialize its own in the same way.
QJsonObject infoRecord(int myRole, const QJsonObject &extra = {}) {
  QJsonObject o{{"ID", 302},
                {"qzID", 100302},
                {"qName", "北京创业交流"},
                {"HeaderImg", "Upload/Circle/302.jpg"},
                {"createTime", "2026-03-01 10:00:00"},
                {"bq", "创业,交流"},
                {"remark", "简介"},
                {"cruid", "100231"},
                {"yl6", "张伟"},
                {"y", 3},
                {"yl7", 0},
                {"isSearchName", 2},
                {"yl4", QString::fromUtf8(QJsonDocument(infoMembers(3, myRole)).toJson(QJsonDocument::Compact))}};
  // Runs last, so a key in extra replaces the default. It does not keep fields in step: overriding
  // y leaves the three members in yl4 as they were.
  for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
  return o;
}

class CircleInfoPageTest : public CirclesFixture {
 protected:
  // Scripts the reply and sets the group id and chat service before open, so the page has them
  // from its first load. The checks here are EXPECT because ASSERT cannot be used in a function
  // that returns a value.
  EditCircleViewController *openPage(const QJsonObject &record, const QString &groupId = QString(), int result = 1) {
    host.on(kDetailPath, {.body = envelope(result, record)});
    EditCircleViewController *page = EditCircleViewController::initWithCircleID("302");
    page->setGroupId(groupId);
    page->setChatService(&chat);
    open(page);
    // The wait takes a running total, not a count per page: the second page opened in a test waits
    // for request 2. Skipping the increment would let an earlier request satisfy the wait.
    EXPECT_TRUE(waitFor(kDetailPath, ++detailLoads));
    return page;
  }
  QStringList rowTitles(EditCircleViewController *page) const { return page->dataSource(); }
  QString detailOf(EditCircleViewController *page, int row) const {
    ui::TableViewCell *cell = page->tableview()->cellForRowAtIndexPath(ui::IndexPath{0, row});
    // A missing cell gives a text of its own, because an empty detail is a valid result that some
    // cases expect.
    return cell ? cell->detailTextLabel()->text() : QStringLiteral("<none>");
  }
  // Calls the selection handler with the row found by title, so tests survive a change in row
  // order. The title must be among the page's rows, since indexOf gives -1 for one that is not.
  void tapRow(EditCircleViewController *page, const QString &title) {
    page->didSelectRowAtIndexPath(page->tableview(), ui::IndexPath{0, int(page->dataSource().indexOf(title))});
    settle();
  }
  // Returns the last of the visible alerts, or null when there is none, so callers check it before
  // reading the message.
  ui::AlertController *alert() const {
    const QList<ui::AlertController *> alerts = ui::AlertController::visibleAlertControllers();
    return alerts.isEmpty() ? nullptr : alerts.last();
  }

  // Never signed in here, so group calls through it fail. The cases of DissolvingAndLeaving with a
  // group id depend on that.
  ImChatService chat{QStringLiteral("circrun-info-test")};
  int detailLoads = 0;
};

TEST_F(CircleInfoPageTest, RowsAndFooterFollowTheRoleInYl4) {
  struct Case {
    const char *name;
    int yl;  // 0: missing from yl4
    int state;
    QStringList rows;
    QString footer;
  };
  // The page's state does not equal the role number: yl 3 gives state 1, yl 2 gives 2, and yl 1
  // gives 0. A member absent from yl4 is treated like an ordinary one.
  const Case cases[] = {
      {"creator", 3, 1, {"成员管理", "身份验证", "编辑资料", "搜索权限设置", "举报"}, "删除圈子"},
      {"manager", 2, 2, {"成员管理", "身份验证", "编辑资料", "搜索权限设置", "是否隐身", "举报"}, "退出圈子"},
      {"member", 1, 0, {"是否隐身", "举报"}, "退出圈子"},
      {"missing", 0, 0, {"是否隐身", "举报"}, "退出圈子"},
  };
  for (const Case &c : cases) {
    EditCircleViewController *page = openPage(infoRecord(c.yl));
    const TestHost::Request r = requestsTo(kDetailPath).last();
    EXPECT_EQ(r.form("mcid"), "302") << c.name;
    EXPECT_EQ(r.form("cruid"), circlestest::kMe) << c.name;
    EXPECT_EQ(page->title(), "圈子资料") << c.name;
    EXPECT_EQ(page->state(), c.state) << c.name;
    EXPECT_EQ(rowTitles(page), c.rows) << c.name;
    // The table is as tall as its rows at 40 each: 200 for the creator's five, 240 for the
    // manager's six, 80 for a member's two.
    EXPECT_EQ(page->tableview()->height(), 40 * c.rows.size()) << c.name;
    ASSERT_TRUE(page->footerButton()) << c.name;
    EXPECT_EQ(page->footerButton()->text(), c.footer) << c.name;
    // Each case starts from the root again, so pages of earlier cases do not pile up under the
    // next one.
    hubNav->popToRootViewController(false);
    settle();
  }
}

TEST_F(CircleInfoPageTest, GroupChatButtonOnlyWithAGroupId) {
  // A null and an empty QString both mean no group; only the third value brings the button.
  for (const QString &group : {QString(), QString(""), QString("1445330000002")}) {
    EditCircleViewController *page = openPage(infoRecord(1), group);
    ui::BarButtonItem *item = page->navigationItem()->rightBarButtonItem();
    EXPECT_EQ(item != nullptr, !group.isEmpty()) << group.toStdString();
    if (item) EXPECT_EQ(item->title(), "群聊");
    hubNav->popToRootViewController(false);
    settle();
  }
}

TEST_F(CircleInfoPageTest, SearchDetailReadsTheSetting) {
  struct Case {
    QJsonValue setting;
    QString shown;
  };
  // 4 and 1 share one text, while 0 and an absent key both leave the detail empty rather than
  // falling back to a default.
  const Case cases[] = {{4, "可被名称、标签和ID搜索"}, {1, "可被名称、标签和ID搜索"}, {2, "仅可被ID搜索"},
                        {3, "禁止被搜索"},             {0, ""},                      {QJsonValue::Undefined, ""}};
  for (const Case &c : cases) {
    // Uses the creator's role because an ordinary member has no search row. For the creator, row 3
    // is search permission and row 1 is identity checking.
    QJsonObject record = infoRecord(3);
    // The undefined value stands for a reply without the key, so the key is taken out of the
    // record.
    if (c.setting.isUndefined()) record.remove("isSearchName");
    else record.insert("isSearchName", c.setting);
    EditCircleViewController *page = openPage(record);
    EXPECT_EQ(detailOf(page, 3), c.shown) << c.setting.toInt();
    EXPECT_EQ(detailOf(page, 1), "需要身份验证");
    hubNav->popToRootViewController(false);
    settle();
  }
}

TEST_F(CircleInfoPageTest, ChipsSkipATooWideTagAndWrap) {
  window->resize(QSizeF(320, 568).toSize());
  // Forty wide characters cannot fit on a 320 point line. The tag sits second in the list, so the
  // test also shows that the chips after it are still laid out.
  const QString wide(40, QChar(0x5bbd));
  EditCircleViewController *page =
      openPage(infoRecord(1, {{"bq", QStringLiteral("创业,%1,交流,互助合作,北京,诚信,读书会").arg(wide)}}));
  QStringList texts;
  int rows = 0, lastY = -1;
  for (QLabel *chip : page->tagChips()) {
    texts << chip->text();
    // QRect::right() is x + width - 1, hence the + 1 to get the true edge. The limit works out at
    // 318 for this window.
    EXPECT_LE(chip->geometry().right() + 1, 320 - 10 + 8);
    EXPECT_EQ(chip->height(), 15);
    // Counts lines by changes of y, which works because the chips come in layout order. Starting
    // lastY at -1 makes the first chip count as a line.
    if (chip->y() != lastY) ++rows, lastY = chip->y();
  }
  EXPECT_EQ(texts, (QStringList{"创业", "交流", "互助合作", "北京", "诚信", "读书会"}));
  EXPECT_GE(rows, 2);
  EXPECT_EQ(page->tagChips().first()->pos(), QPoint(10, EditCircleViewController::kTagsTop));

  // Null tags still give one chip, the placeholder text, so the section is not left empty.
  EditCircleViewController *none = openPage(infoRecord(1, {{"bq", QJsonValue::Null}, {"qzID", QJsonValue::Null}}));
  ASSERT_EQ(none->tagChips().size(), 1);
  EXPECT_EQ(none->tagChips().first()->text(), "无");
}

TEST_F(CircleInfoPageTest, MemberStripFitsTheScreenWidth) {
  for (const auto &[width, shown] : {std::pair{320, 6}, std::pair{375, 8}}) {
    window->resize(QSizeF(double(width), 667).toSize());
    QJsonObject record = infoRecord(1);
    // Ten members are listed while y stays 3. The strip shows six or eight of them, so its length
    // follows yl4 and the window's width, not the y count.
    record.insert("yl4", QString::fromUtf8(QJsonDocument(infoMembers(10, 1)).toJson(QJsonDocument::Compact)));
    EditCircleViewController *page = openPage(record);
    EXPECT_EQ(page->memberAvatars().size(), shown) << width;
    hubNav->popToRootViewController(false);
    settle();
  }
}

// A reload shows the new reply, remaking only the sections whose data
// changed: a member gone remakes the strip, not the chips.
TEST_F(CircleInfoPageTest, AReloadRemakesOnlyTheSectionsWhoseDataChanged) {
  EditCircleViewController *page = openPage(infoRecord(3));
  ASSERT_EQ(page->memberAvatars().size(), 3);
  // QPointer turns null when its object is destroyed. A remade chip therefore cannot pass for the
  // old one, even if the new one landed at the same address.
  QList<QPointer<QLabel>> chips;
  for (QLabel *chip : page->tagChips()) chips << chip;
  const QPointer<ui::ImageView> firstAvatar = page->memberAvatars().first();
  const QPointer<QScrollArea> scroll = page->scrollView();
  // Changes the identity answer on the page only, so that the reload below has something to
  // overwrite.
  page->actionSheetClickedButtonAtIndex(EditCircleViewController::kIdentitySheetTag, 1);
  EXPECT_EQ(detailOf(page, 1), "不需要身份验证");

  // The count and the list are separate fields, so both are changed: y feeds the "2人" label and
  // yl4 the strip. Removing index 2 leaves 100231 and 200.
  QJsonObject fewer = infoRecord(3, {{"y", 2}});
  QJsonArray two = infoMembers(3, 3);
  two.removeAt(2);
  fewer.insert("yl4", QString::fromUtf8(QJsonDocument(two).toJson(QJsonDocument::Compact)));
  host.on(kDetailPath, {.body = envelope(1, fewer)});
  page->initData();
  ASSERT_TRUE(waitFor(kDetailPath, ++detailLoads));
  EXPECT_EQ(page->scrollView(), scroll.data());
  EXPECT_EQ(page->memberAvatars().size(), 2);
  // The first avatar belongs to a member who is still in the list, so its destruction shows that
  // the whole strip was rebuilt, not just the entry that went.
  EXPECT_TRUE(firstAvatar.isNull()) << "the strip is remade";
  ASSERT_EQ(page->tagChips().size(), chips.size());
  for (qsizetype i = 0; i < chips.size(); ++i) EXPECT_EQ(page->tagChips().at(i), chips.at(i).data()) << i;
  QStringList labels;
  for (QLabel *l : page->scrollView()->widget()->findChildren<QLabel *>()) labels << l->text();
  EXPECT_TRUE(labels.contains("2人"));
  EXPECT_FALSE(labels.contains("3人"));
  // The identity answer lives until the next rebuild only.
  EXPECT_EQ(detailOf(page, 1), "需要身份验证");

  // This reply changes the tags and also lowers the role from creator to member. The rows shrink
  // from five to two, and the footer has to move up to the table's new lower edge.
  host.on(kDetailPath, {.body = envelope(1, infoRecord(1, {{"bq", "读书"}}))});
  page->initData();
  ASSERT_TRUE(waitFor(kDetailPath, ++detailLoads));
  ASSERT_EQ(page->tagChips().size(), 1);
  EXPECT_EQ(page->tagChips().first()->text(), "读书");
  EXPECT_EQ(page->tagChips().first()->pos(), QPoint(10, EditCircleViewController::kTagsTop));
  EXPECT_EQ(page->state(), 0);
  EXPECT_EQ(page->footerButton()->text(), "退出圈子");
  EXPECT_EQ(page->tableview()->height(), 80);
  EXPECT_EQ(page->footerButton()->parentWidget()->y(), page->tableview()->y() + page->tableview()->height());
}

TEST_F(CircleInfoPageTest, ARefusedDetailAlertsAndClosesWhileResultTwoCounts) {
  // Result 2 is accepted like 1: the member's two rows appear and no alert does.
  EditCircleViewController *ok = openPage(infoRecord(1), QString(), 2);
  EXPECT_EQ(ok->dataSource().size(), 2);
  EXPECT_EQ(alert(), nullptr);
  hubNav->popToRootViewController(false);
  settle();
  // A refusal and a body that is not JSON end the same way. The page is opened by hand here
  // because openPage wraps a record in an envelope and cannot send a raw body.
  for (const std::string &body : {envelope(0, QJsonValue::Null), std::string("<html>")}) {
    host.on(kDetailPath, {.body = body});
    EditCircleViewController *page = EditCircleViewController::initWithCircleID("302");
    open(page);
    ASSERT_TRUE(waitFor(kDetailPath, ++detailLoads));
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), "数据加载失败，请返回重试");
    alert()->tapButton("好的");
    settle();
    EXPECT_NE(top(), page);
  }
}

TEST_F(CircleInfoPageTest, RowsOpenTheirPagesWithTheirSettings) {
  EditCircleViewController *page = openPage(infoRecord(3), "1445330000002");
  tapRow(page, "成员管理");
  auto *members = qobject_cast<CircleDetailViewController *>(top());
  ASSERT_TRUE(members);
  EXPECT_TRUE(members->can());
  EXPECT_TRUE(members->canAddNews());
  EXPECT_EQ(members->groupID(), "1445330000002");
  EXPECT_EQ(members->data().value("ID").toInt(), 302);
  // Its block reloads the page.
  ASSERT_TRUE(members->needRefreshCircleDetailBlock());
  // Calls the block as the members page would after a change; the page below must answer with one
  // more detail request.
  members->needRefreshCircleDetailBlock()(true);
  EXPECT_TRUE(waitFor(kDetailPath, ++detailLoads));
  hubNav->popViewController(false);
  settle();

  tapRow(page, "编辑资料");
  auto *change = qobject_cast<CreateCircleViewController *>(top());
  ASSERT_TRUE(change);
  EXPECT_TRUE(change->isChangeOrCreate());
  EXPECT_EQ(change->info().value("ID").toInt(), 302);
  EXPECT_EQ(change->groupId(), "1445330000002");
  hubNav->popViewController(false);
  settle();

  page->itemsPressed();
  auto *statistics = qobject_cast<CircleItemsViewController *>(top());
  ASSERT_TRUE(statistics) << "the members block opens the member statistics";
  hubNav->popViewController(false);
  settle();

  // One handler serves both buttons and picks the page by tag: notices for this one, the album for
  // kAlbumTag.
  page->GongGaoButtonPressed(EditCircleViewController::kNoticesTag);
  auto *notices = qobject_cast<NoticesViewController *>(top());
  ASSERT_TRUE(notices);
  EXPECT_EQ(notices->circleId(), "302");
  EXPECT_EQ(notices->state(), 1);
  hubNav->popViewController(false);
  page->GongGaoButtonPressed(EditCircleViewController::kAlbumTag);
  auto *album = qobject_cast<PicturesViewController *>(top());
  ASSERT_TRUE(album);
  EXPECT_EQ(album->circleId(), "302");
  hubNav->popViewController(false);
  page->ownerPreseed();
  EXPECT_TRUE(qobject_cast<PersonShowDetailViewController *>(top()));
}

// 编辑资料 opens the change form on the circle's own introduction, and its
// counter tells that introduction's length, not an empty one's.
TEST_F(CircleInfoPageTest, TheChangeFormCountsTheIntroductionItOpensWith) {
  const QString intro = QStringLiteral("我们是一群在北京创业的年轻人，欢迎加入交流");
  // Guards the literal: the expected counter has 21 written into it, so an edit to the
  // introduction fails here first with a clear cause.
  ASSERT_EQ(intro.size(), 21);
  struct Case {
    QJsonValue remark;
    QString text, counter;
  };
  // The two counter texts differ in wording as well as number, "21个字" against "0字", and are
  // compared exactly.
  const Case cases[] = {{intro, intro, "当前21个字,最多300字"}, {QJsonValue::Null, "", "当前0字,最多300字"}};
  for (const Case &c : cases) {
    EditCircleViewController *page = openPage(infoRecord(3, {{"remark", c.remark}}), "1445330000002");
    tapRow(page, "编辑资料");
    auto *change = qobject_cast<CreateCircleViewController *>(top());
    ASSERT_TRUE(change);
    EXPECT_EQ(change->note()->toPlainText(), c.text);
    EXPECT_EQ(change->fontNum()->text(), c.counter);
    hubNav->popToRootViewController(false);
    settle();
  }
}

// A manager gets the same page as the creator but with both rights off and no group id, even
// though this page holds one. The reload block is still set.
TEST_F(CircleInfoPageTest, AManagerOpensTheListWithoutRights) {
  EditCircleViewController *page = openPage(infoRecord(2), "1445330000002");
  tapRow(page, "成员管理");
  auto *members = qobject_cast<CircleDetailViewController *>(top());
  ASSERT_TRUE(members);
  EXPECT_FALSE(members->can());
  EXPECT_FALSE(members->canAddNews());
  EXPECT_TRUE(members->groupID().isEmpty());
  EXPECT_TRUE(members->needRefreshCircleDetailBlock());
}

TEST_F(CircleInfoPageTest, HidingTwiceSendsOneThenTwo) {
  EditCircleViewController *page = openPage(infoRecord(1));
  EXPECT_EQ(detailOf(page, 0), "未隐身");
  host.on(kHidePath, {.body = envelope(1, QJsonValue::Null)});
  for (const char *value : {"1", "2"}) {
    page->requestHiddingMyselfOrNotHiddingMyself();
    // The digit serves twice: value "1" goes out with the first request and "2" with the second,
    // so it is also the number of requests to wait for.
    ASSERT_TRUE(waitFor(kHidePath, value[0] - '0'));
    const TestHost::Request r = requestsTo(kHidePath).last();
    EXPECT_EQ(r.form("value"), value);
    EXPECT_EQ(r.form("type"), "1");
    EXPECT_EQ(r.form("mcid"), "302");
    EXPECT_EQ(r.form("cruid"), circlestest::kMe);
    EXPECT_EQ(detailOf(page, 0), value[0] == '1' ? "已隐身" : "未隐身");
  }
  // A refusal changes nothing.
  host.on(kHidePath, {.body = envelope(0, QJsonValue::Null)});
  // The member is visible again at this point, so the third request asks for "1" once more. The
  // refusal must leave the detail text as it was.
  page->requestHiddingMyselfOrNotHiddingMyself();
  ASSERT_TRUE(waitFor(kHidePath, 3));
  EXPECT_EQ(requestsTo(kHidePath).last().form("value"), "1");
  EXPECT_EQ(detailOf(page, 0), "未隐身");
}

TEST_F(CircleInfoPageTest, ForbiddingSearchSendsThreeAndUpdatesTheFourthRow) {
  EditCircleViewController *page = openPage(infoRecord(3));
  host.on(kSearchPath, {.body = envelope(1, QJsonValue::Null)});
  // The request's type is the chosen row plus one, so row 2 sends "3", and the row's text changes
  // without a new detail request being scripted.
  page->selectedRow(2);
  ASSERT_TRUE(waitFor(kSearchPath, 1));
  const TestHost::Request r = requestsTo(kSearchPath).first();
  EXPECT_EQ(r.form("type"), "3");
  EXPECT_EQ(r.form("mcid"), "302");
  EXPECT_FALSE(r.hasForm("cruid"));
  EXPECT_EQ(detailOf(page, 3), "禁止被搜索");
  EXPECT_TRUE(hints().contains("操作成功"));
}

// The search list opens with the choice its row names marked.
TEST_F(CircleInfoPageTest, TheSearchListOpensWithTheRowsChoiceMarked) {
  struct Case {
    int setting;
    int marked;
  };
  // Settings 2 and 3 mark the row one below their number, but 4 marks row 0, the choice whose text
  // it shares with 1. A setting of 0 marks nothing.
  for (const Case &c : {Case{2, 1}, Case{4, 0}, Case{3, 2}, Case{0, ReportTableView::kNothingChosen}}) {
    EditCircleViewController *page = openPage(infoRecord(3, {{"isSearchName", c.setting}}));
    tapRow(page, "搜索权限设置");
    ASSERT_TRUE(page->actionWindow()) << c.setting;
    EXPECT_EQ(page->actionWindow()->table()->selectedRow(), c.marked) << c.setting;
    // Closes the list before the page is popped, so the next case opens its own.
    page->actionWindow()->cancelBtnPressed();
    hubNav->popToRootViewController(false);
    settle();
  }
}

// A page taller than the window reaches its end, so the creator reaches
// "删除圈子": the wheel over the rows moves the page, and so does a drag.
TEST_F(CircleInfoPageTest, ThePageScrollsToItsEndByWheelAndByDrag) {
  // Ten characters repeated forty times make a 400 character introduction, enough to push the
  // footer out of the window. The checks on the bar's maximum and the hidden footer keep the test
  // from passing on a page that needs no scrolling.
  const QString longRemark = QString(QStringLiteral("这个圈子的介绍很长。")).repeated(40);
  EditCircleViewController *page = openPage(infoRecord(3, {{"remark", longRemark}}));
  QScrollArea *area = page->scrollView();
  ASSERT_TRUE(area);
  QScrollBar *bar = area->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the page is taller than the window";
  QPushButton *dissolve = page->footerButton();
  ASSERT_TRUE(dissolve);
  // Maps the button into the viewport's coordinates and requires all of it to be inside, so a
  // partly visible footer does not count.
  auto footerShown = [&] {
    const QRect shown(dissolve->mapTo(area->viewport(), QPoint(0, 0)), dissolve->size());
    return area->viewport()->rect().contains(shown);
  };
  EXPECT_FALSE(footerShown());

  // The wheel over the rows is left to the page; the page takes it.
  QWidget *rows = page->tableview()->viewport();
  // Stops after 40 turns, so a page that does not scroll fails the check below instead of looping
  // for good. An angle delta of -120 is one wheel notch downwards.
  for (int i = 0; i < 40 && bar->value() < bar->maximum(); ++i) {
    const QPointF at = rows->rect().center();
    QWheelEvent overRows(at, rows->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
    QApplication::sendEvent(rows, &overRows);
    EXPECT_FALSE(overRows.isAccepted()) << "the rows do not scroll themselves";
    const QPointF atPage = area->viewport()->rect().center();
    QWheelEvent overPage(atPage, area->viewport()->mapToGlobal(atPage), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &overPage);
  }
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_TRUE(footerShown());

  // The page follows a drag of the mouse: its viewport has the drag gesture.
  EXPECT_NE(QScroller::grabbedGesture(area->viewport()), Qt::GestureType(0));
  EXPECT_NE(QScroller::grabbedGesture(page->scrollView()->viewport()), Qt::GestureType(0));
}

// A press that opens another page never sees its release on this one: back
// on the page, the scroller is at rest again and takes the next drag.
TEST_F(CircleInfoPageTest, TheDragStillScrollsAfterTheMembersPageWasOpened) {
  const QString longRemark = QString(QStringLiteral("这个圈子的介绍很长。")).repeated(40);
  EditCircleViewController *page = openPage(infoRecord(3, {{"remark", longRemark}}));
  settle();
  // QScroller keeps one scroller per target, so this is the page's own, and input given to it acts
  // on the real page.
  QScroller *scroller = QScroller::scroller(page->scrollView()->viewport());
  // The press on 圈子成员 as the drag gesture saw it; its release opens the page.
  scroller->handleInput(QScroller::InputPress, QPointF(100, 100), 0);
  ASSERT_EQ(scroller->state(), QScroller::Pressed);
  page->itemsPressed();
  settle();
  ASSERT_NE(top(), page) << "the members page opened";
  hubNav->popViewController(false);
  settle();
  ASSERT_EQ(top(), page);
  EXPECT_EQ(scroller->state(), QScroller::Inactive) << "the press that opened the page still holds the scroller";
}

TEST_F(CircleInfoPageTest, ReportingOtherSendsFourAsACircle) {
  EditCircleViewController *page = openPage(infoRecord(1));
  tapRow(page, "举报");
  EXPECT_TRUE(page->backgroundView()->isVisible());
  host.on(kReportPath, {.body = envelope(1, QJsonValue::Null)});
  // As with search permission, the type sent is the row plus one: row 3 gives "4". ztType and ztID
  // name what is reported, here circle 302.
  page->okButtonPressedWithSelectedRow(3);
  ASSERT_TRUE(waitFor(kReportPath, 1));
  const TestHost::Request r = requestsTo(kReportPath).first();
  EXPECT_EQ(r.form("type"), "4");
  EXPECT_EQ(r.form("ztType"), "3");
  EXPECT_EQ(r.form("ztID"), "302");
  EXPECT_EQ(r.form("cruid"), circlestest::kMe);
  EXPECT_FALSE(page->backgroundView()->isVisible());
}

TEST_F(CircleInfoPageTest, DissolvingAndLeaving) {
  struct Case {
    const char *name;
    int yl;
    QString groupId;  // the signed-out chat service fails every group call
    std::string reply;
    QString question;
    QString hint;
    QStringList notes;  // posted, in order
    bool popped;
  };
  // The messages are compared exactly, spaces included: the creator's question ends in a space and
  // the member's does not.
  const QString ask = QStringLiteral("确定删除圈子  '北京创业交流' 吗？ ");
  const QString leave = QStringLiteral("确定退出圈子  '北京创业交流'  吗？");
  const QStringList both{"YGSXXJL", "deleteGroupOrExitGroup"};
  const std::string ok = envelope(1, QJsonValue::Null), refused = envelope(0, QJsonValue::Null);
  // Every case sends the same host request; role and group decide the outcome. A failing group
  // call does not stop the creator's success, but turns a member's into "退出失败" with no
  // notification, even though the host agreed. A refusal by the host fails for both.
  const Case cases[] = {
      {"creator, no group", 3, "", ok, ask, "删除成功", both, true},
      {"creator, group fails", 3, "1445330000002", ok, ask, "删除成功", both, true},
      {"creator refused", 3, "1445330000002", refused, ask, "删除失败", {}, false},
      {"member, no group", 1, "", ok, leave, "退出成功", both, true},
      {"member, group fails", 1, "1445330000002", ok, leave, "退出失败", {}, false},
      {"member refused", 1, "", refused, leave, "退出失败", {}, false},
      {"manager, no group", 2, "", ok, leave, "退出成功", both, true},
  };
  for (const Case &c : cases) {
    QStringList notes;
    QObject observer;
    for (const QString &name : both)
      NotificationCenter::defaultCenter().addObserver(&observer, name, [&notes, name](const Notification &) { notes << name; });
    // The stack becomes root, second, a blank page, then the circle's page. Success has to end on
    // second, so it leaves the blank page as well; popping just one page would fail the check.
    auto *second = new ui::ViewController;
    hubNav->pushViewController(second, false);
    hubNav->pushViewController(new ui::ViewController, false);
    EditCircleViewController *page = openPage(infoRecord(c.yl), c.groupId);
    host.on(kDissolvePath, {.body = c.reply});
    page->deleteButtonPressed();
    ASSERT_TRUE(alert()) << c.name;
    EXPECT_EQ(alert()->message(), c.question) << c.name;
    alert()->tapButton("好的");
    settle();
    ASSERT_TRUE(waitFor(kDissolvePath, 1)) << c.name;
    const TestHost::Request r = requestsTo(kDissolvePath).first();
    EXPECT_EQ(r.form("mcid"), "302") << c.name;
    EXPECT_EQ(r.form("Cruid"), circlestest::kMe) << c.name;
    EXPECT_TRUE(TestSupport::waitUntil([&] { return hints().contains(c.hint); }))
        << c.name << ": " << hints().join("|").toStdString();
    // Compares order as well as content: "YGSXXJL" comes before "deleteGroupOrExitGroup", and a
    // failed case posts neither.
    EXPECT_EQ(notes, c.notes) << c.name;
    EXPECT_EQ(top() == second, c.popped) << c.name;
    hubNav->popToRootViewController(false);
    host.clearRequests();
    // Clearing the host's requests restarts its count, so the mirror has to restart too. Otherwise
    // the next openPage would wait for request 2 when only one is sent.
    detailLoads = 0;
    settle();
  }
}

TEST_F(CircleInfoPageTest, ADissolveThatNeverArrivesTakesTheBusyHudDown) {
  EditCircleViewController *page = openPage(infoRecord(3));
  // Stopped only after the detail has loaded, so the dissolve request is the one that fails. The
  // hint then is "网络异常" rather than the "删除失败" of a refusal, and the page stays open.
  host.stop();
  page->deleteButtonPressed();
  alert()->tapButton("好的");
  ASSERT_TRUE(TestSupport::waitUntil([&] { return hints().contains("网络异常"); }));
  EXPECT_FALSE(ui::StatusHud::isVisible());
  EXPECT_EQ(top(), page);
}

}  // namespace
