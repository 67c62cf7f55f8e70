// "圈子公告" and "公告详情": paging with its hints, the add button and swipe
// delete for the creator and managers only, pinned rows, picture sizes and
// text cut in the list but whole in the detail, the delete finding its row
// by "ID" after a refresh, and the publish form opened in notice mode.
#include <QFontMetricsF>
#include <QLabel>

#include "ExpectedGrowth.h"
#include "Screen.h"
#include "BarButtonItem.h"
#include "CirclesFixture.h"
#include "NavigationItem.h"
#include "NoticePublishCell.h"
#include "NoticesViewController.h"
#include "PullRefresh.h"
#include "SendShuoShuoViewController.h"

namespace {

using circlestest::envelope;

// The list is asked page by page from this path, with "pageIndex" and the circle's "id".
const QString kNoticesPagePath = QStringLiteral("/API/GetMyCircleNotices");
const QString kNoticeDeletePath = QStringLiteral("/API/MyCircleNoticeDelete");

// "tType" 2 makes a pinned notice and 1 an ordinary one. "yl1" is null or a comma-separated list
// of pictures, each written as path#width#height.
QJsonObject noticeRecord(int id, const QJsonValue &pictures = QJsonValue::Null, int type = 1,
                   const QString &content = QStringLiteral("短公告")) {
  return {{"ID", id},          {"Title", QStringLiteral("公告%1").arg(id)}, {"Content", content},
          {"yl1", pictures},   {"tType", type},                           {"PublisherName", "张伟"},
          {"PublisherTime", "2026-12-10 09:30:00"}};
}

// Puts the records straight into the envelope's data. No notices give an empty array, which is a
// different reply from null data; the first test tries both.
std::string noticesPage(const QList<QJsonObject> &notices) {
  QJsonArray data;
  for (const QJsonObject &n : notices) data.append(n);
  return envelope(1, data);
}

// Sets the window to 320 by 568, the size at which the expected heights below are written as plain
// numbers, and offers helpers to open the list, pull it and read back the pages asked for.
class CircleNoticesTest : public CirclesFixture {
 protected:
  void SetUp() override {
    // Must come first, as the window resized on the next line is set up by the base fixture.
    CirclesFixture::SetUp();
    window->resize(QSizeF(320, 568).toSize());
  }
  // State 0 is an ordinary member, 1 and 2 are those who may add and delete. The state has to be
  // set before the page opens, since the add button depends on it.
  NoticesViewController *openNotices(int state) {
    auto *list = new NoticesViewController;
    list->setCircleId("302");
    list->setState(state);
    return open(list);
  }
  // The page numbers asked for, in order, so that one comparison covers the whole paging history.
  QStringList pages() const {
    QStringList out;
    for (const TestHost::Request &r : requestsTo(kNoticesPagePath)) out << r.form("pageIndex");
    return out;
  }
  // Down refreshes from page 1, up asks for the next page. It only starts the pull; the caller
  // waits for the reply.
  void pull(NoticesViewController *list, bool down) {
    PullRefresh *p = PullRefresh::of(list->noticeTable());
    down ? p->beginPullDown() : p->beginPullUp();
  }
  static QList<int> ids(const QVariantList &list) {
    QList<int> out;
    for (const QVariant &v : list) out << v.toMap().value("ID").toInt();
    return out;
  }
};

// Tries an empty array and then null data. Neither moves the page number on.
TEST_F(CircleNoticesTest, AnEmptyCircleHintsAndKeepsPageOne) {
  host.on(kNoticesPagePath, {.body = noticesPage({})});
  NoticesViewController *list = openNotices(0);
  ASSERT_TRUE(waitFor(kNoticesPagePath, 1));
  EXPECT_EQ(list->title(), "圈子公告");
  const TestHost::Request r = requestsTo(kNoticesPagePath).first();
  EXPECT_EQ(r.form("pageIndex"), "1");
  EXPECT_EQ(r.form("id"), "302");
  EXPECT_TRUE(hints().contains("圈子还没有发布公告哦"));
  // indexPage is the page to be asked for next, not the last one received, so it stays at 1 while
  // nothing has arrived.
  EXPECT_EQ(list->indexPage(), 1);
  EXPECT_EQ(list->noticeTable()->numberOfRowsInSection(0), 0);
  EXPECT_EQ(list->navigationItem()->rightBarButtonItem(), nullptr);
  // A reply without a list reads as an empty page.
  host.on(kNoticesPagePath, {.body = envelope(1, QJsonValue::Null)});
  pull(list, true);
  ASSERT_TRUE(waitFor(kNoticesPagePath, 2));
  EXPECT_EQ(list->indexPage(), 1);
}

// The number of the next page goes 1, 2, 3, stays at 3 through two empty replies, and falls to 2
// after a refresh that brought one record.
TEST_F(CircleNoticesTest, PagesMoveOnOnlyWithRecordsAndTheEndSaysSoEachTime) {
  // Five replies for five requests: page 1 with two notices, page 2 with one, two empty pages, and
  // the refreshed page 1.
  host.onSequence(kNoticesPagePath, {{.body = noticesPage({noticeRecord(1), noticeRecord(2)})}, {.body = noticesPage({noticeRecord(3)})},
                              {.body = noticesPage({})}, {.body = noticesPage({})}, {.body = noticesPage({noticeRecord(9)})}});
  NoticesViewController *list = openNotices(0);
  ASSERT_TRUE(waitFor(kNoticesPagePath, 1));
  EXPECT_EQ(list->indexPage(), 2);
  pull(list, false);
  ASSERT_TRUE(waitFor(kNoticesPagePath, 2));
  EXPECT_EQ(ids(list->noticeArray()), (QList<int>{1, 2, 3}));
  EXPECT_EQ(list->indexPage(), 3);
  // n is the total of requests so far, not a page number; both rounds ask for page 3.
  for (int n : {3, 4}) {
    clock->advance(5);  // the earlier hint has gone
    settle();
    // An empty page doesn't block further pulls: the same number is asked for again, in case
    // notices have been added since.
    pull(list, false);
    ASSERT_TRUE(waitFor(kNoticesPagePath, n));
    EXPECT_TRUE(hints().contains("到底了")) << n;
    EXPECT_EQ(list->indexPage(), 3) << n;
    EXPECT_EQ(list->noticeArray().size(), 3) << n;
  }
  pull(list, true);
  ASSERT_TRUE(waitFor(kNoticesPagePath, 5));
  EXPECT_EQ(pages(), (QStringList{"1", "2", "3", "3", "1"}));
  // A refresh replaces the list, while the pulls before it appended to it.
  EXPECT_EQ(ids(list->noticeArray()), (QList<int>{9}));
  EXPECT_EQ(list->indexPage(), 2);
}

// Checks the right in three places for each state: the add button, whether a row may be edited,
// and the delete itself.
TEST_F(CircleNoticesTest, OnlyCreatorAndManagersAddAndDelete) {
  host.on(kNoticesPagePath, {.body = noticesPage({noticeRecord(1), noticeRecord(2, QJsonValue::Null, 2)})});
  for (int state : {0, 1, 2}) {
    // The counts below start from zero for each state.
    host.clearRequests();
    NoticesViewController *list = openNotices(state);
    ASSERT_TRUE(waitFor(kNoticesPagePath, 1));
    const bool may = state != 0;
    ui::BarButtonItem *add = list->navigationItem()->rightBarButtonItem();
    EXPECT_EQ(add != nullptr, may) << state;
    if (add) EXPECT_EQ(add->systemItem(), ui::BarButtonItem::SystemItem::Add);
    for (int row : {0, 1}) EXPECT_EQ(list->canEditRowAtIndexPath(list->noticeTable(), {0, row}), may) << state;
    // Called directly, past canEditRowAtIndexPath, to show that the delete checks the right for
    // itself: in state 0 it must send nothing.
    list->commitEditingStyle(list->noticeTable(), ui::TableViewCell::EditingStyle::Delete, {0, 0});
    if (may) EXPECT_TRUE(waitFor(kNoticeDeletePath, 1)) << state;
    // Gives a request that should not be there the time to show up before the count is read.
    settle();
    EXPECT_EQ(requestsTo(kNoticeDeletePath).size(), may ? 1 : 0) << state;
    hubNav->popToRootViewController(false);
    settle();
  }
}

// Opens the publish form through the add button and plays its answer by calling the block it was
// given.
TEST_F(CircleNoticesTest, TheAddButtonOpensTheFormInNoticeMode) {
  host.on(kNoticesPagePath, {.body = noticesPage({noticeRecord(1)})});
  NoticesViewController *list = openNotices(1);
  ASSERT_TRUE(waitFor(kNoticesPagePath, 1));
  list->navigationItem()->rightBarButtonItem()->trigger();
  auto *form = qobject_cast<SendShuoShuoViewController *>(top());
  ASSERT_NE(form, nullptr);
  // Type 1 is the form's notice mode.
  EXPECT_EQ(form->type(), 1);
  // An accepted notice reloads the list from its first page; a refused one does not.
  ASSERT_TRUE(form->sendNoticeSuccessedBlock());
  form->sendNoticeSuccessedBlock()(false);
  // Without this wait a reload sent by mistake could still be on its way when the count is taken.
  settle();
  EXPECT_EQ(requestsTo(kNoticesPagePath).size(), 1);
  form->sendNoticeSuccessedBlock()(true);
  ASSERT_TRUE(waitFor(kNoticesPagePath, 2));
  EXPECT_EQ(requestsTo(kNoticesPagePath).last().form("pageIndex"), "1");
}

// The two kinds of row differ in class and reuse identifier, so that a cell of one kind is not
// reused for the other.
TEST_F(CircleNoticesTest, PinnedRowsAndOrdinaryRows) {
  host.on(kNoticesPagePath, {.body = noticesPage({noticeRecord(1, QJsonValue::Null, 2), noticeRecord(2)})});
  NoticesViewController *list = openNotices(0);
  ASSERT_TRUE(waitFor(kNoticesPagePath, 1));
  auto *top = qobject_cast<TopNoticePublishCell *>(list->noticeTable()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->reuseIdentifier(), "TOPNOTICECELL");
  EXPECT_EQ(top->statusLabel()->text(), "[置顶]");
  EXPECT_EQ(top->noticeTitleLabel()->text(), "公告1");
  EXPECT_EQ(top->publisherLabel()->text(), "张伟");
  EXPECT_EQ(top->publishTimeLabel()->text(), "2026-12-10 09:30:00");
  auto *row = qobject_cast<NoticePublishCell *>(list->noticeTable()->cellForRowAtIndexPath({0, 1}));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->reuseIdentifier(), "NOTICECELL");
  // Kind 0 is the list row with its text cut; kind 1, used further down, shows it whole.
  EXPECT_EQ(row->cellKind(), 0);
  // Both follow the one height rule.
  EXPECT_DOUBLE_EQ(list->heightForRowAtIndexPath(list->noticeTable(), {0, 0}),
                   NoticePublishCell::heightForNotice(list->noticeArray()[0].toMap(), 0, list->noticeTable()->viewport()->width()));
  // A tap on the pinned row opens the whole notice.
  list->didSelectRowAtIndexPath(list->noticeTable(), {0, 0});
  // Asks the navigation controller directly, because the local variable top hides the fixture's
  // top() here.
  auto *detail = qobject_cast<NoticeDetailViewController *>(hubNav->topViewController());
  ASSERT_NE(detail, nullptr);
  // Loads the view before the title is read, without depending on the page having been drawn.
  detail->loadViewIfNeeded();
  EXPECT_EQ(detail->title(), "公告详情");
  EXPECT_EQ(detail->noticeDetailDic().value("ID").toInt(), 1);
}

// Sets a long title against a long publisher name at three widths. Publisher and time must be
// shown in full, and the title takes what is left.
TEST_F(CircleNoticesTest, APinnedRowShowsItsWholeTimeAndPublisherBesideTheTitle) {
  for (const double width : {320.0, 375.0, 414.0}) {
    SCOPED_TRACE(width);
    // The screen's size is set along with the cell's, so that whatever is scaled by the screen
    // agrees with the row's width.
    ui::Screen::setSize({width, 736});
    TopNoticePublishCell cell(NoticesViewController::kTopNoticeCellId);
    cell.resize(int(width), 80);
    QJsonObject record = noticeRecord(7, QJsonValue::Null, 2);
    record.insert("Title", QStringLiteral("圈子规则与入圈须知请每位新成员务必仔细阅读"));
    record.insert("PublisherName", QStringLiteral("欧阳文轩"));
    cell.setTopNoticeDic(record.toVariantMap());
    for (QLabel *label : {cell.publisherLabel(), cell.publishTimeLabel()}) {
      const QFontMetricsF metrics(label->font());
      // Two views of the same rule: the text is no wider than its label, and eliding it to the
      // label's width changes nothing.
      EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
      EXPECT_EQ(metrics.elidedText(label->text(), Qt::ElideRight, label->width()).toStdString(),
                label->text().toStdString());
      // Keeps the labels within the row, clear of its right edge.
      EXPECT_LE(label->geometry().right(), width - 10);
    }
    // The title gives way: it never runs under the publisher or the time.
    EXPECT_LE(cell.noticeTitleLabel()->geometry().right(), cell.publishTimeLabel()->geometry().left());
    // Giving way has a limit. At 320 the title still has at least 80, at 414 at least 103.5.
    EXPECT_GE(cell.noticeTitleLabel()->width(), width / 4);
  }
}

// A picture may be as wide as the row less 20. A wider one shrinks in proportion, a smaller one
// keeps its size.
TEST_F(CircleNoticesTest, PicturesFitTheWidthAndOnlyTheFirstShows) {
  struct Case {
    const char *name;
    QString field;
    QSizeF size;
  };
  // At 320 the limit is 300: 300 by 200 just fits, 1000 by 500 becomes 300 by 150, and of three
  // pictures the first stays at 100 by 80, not enlarged.
  const Case cases[] = {
      {"300 wide", "Upload/a.jpg#300#200", QSizeF(300, 200)},
      {"1000 wide", "Upload/b.jpg#1000#500", QSizeF(300, 150)},
      {"three pictures", "Upload/c.jpg#100#80,Upload/d.jpg#300#300,Upload/e.jpg#50#50", QSizeF(100, 80)},
  };
  for (const Case &c : cases) {
    NoticePublishCell cell("NOTICECELL");
  cell.resize(320, 100);
    cell.resize(320, 100);
    cell.setCellKind(0);
    const QVariantMap record = noticeRecord(1, c.field).toVariantMap();
    cell.setNoticeDic(record);
    EXPECT_EQ(cell.noticeImgSize(), c.size) << c.name;
    EXPECT_EQ(cell.noticeImgView()->size(), c.size.toSize()) << c.name;
    // The part before the first '#' is the path of the first picture, even when the field lists
    // several.
    EXPECT_TRUE(cell.imgURL().toString().endsWith(c.field.section('#', 0, 0))) << c.name;
    const double g = NoticePublishCell::contentHeight(record, 0, 320);
    // With a picture the row is 24, the text, the picture and 65. The second case thus comes to 24
    // + g + 150 + 65.
    EXPECT_DOUBLE_EQ(NoticePublishCell::heightForNotice(record, 0, 320), 24 + g + c.size.height() + 65) << c.name;
  }
  NoticePublishCell bare("NOTICECELL");
  bare.resize(320, 100);
  bare.setNoticeDic(noticeRecord(2).toVariantMap());
  EXPECT_FALSE(bare.imgURL().isValid());
  // The cell is never shown, so isVisible would be false in any case. isVisibleTo tells whether
  // the picture would show if the cell did.
  EXPECT_FALSE(bare.noticeImgView()->isVisibleTo(&bare));
  const double g = NoticePublishCell::contentHeight(noticeRecord(2).toVariantMap(), 0, 320);
  // Without a picture the fixed part below the text is 55 instead of 65.
  EXPECT_DOUBLE_EQ(NoticePublishCell::heightForNotice(noticeRecord(2).toVariantMap(), 0, 320), 24 + g + 55);
}

// A row filled at one width and laid out at another sizes its picture for
// the width it has, as its height is asked for it.
TEST_F(CircleNoticesTest, APictureFollowsItsRowsWidth) {
  // A picture wider than any of the rows tried, so that the row's width decides its size each
  // time.
  const QVariantMap record = noticeRecord(1, "Upload/b.jpg#1000#500").toVariantMap();
  NoticePublishCell cell("NOTICECELL");
  cell.resize(375, 100);
  cell.setCellKind(0);
  cell.setNoticeDic(record);
  // Narrower than the width it was filled at, then wider, then back: the pictures are 300, 670 and
  // 355 wide. A size kept from the filling would fail the first two.
  for (const int width : {320, 690, 375}) {
    cell.resize(width, int(NoticePublishCell::heightForNotice(record, 0, width)));
    // Carries out the layout now; the picture takes its new size there and not in the resize
    // alone.
    cell.layoutIfNeeded();
    const QSize picture = cell.noticeImgView()->size();
    EXPECT_EQ(picture.width(), width - 20) << width;
    // Widgets have whole-number sizes. At 375 the exact height is 177.5, hence the tolerance of 1.
    EXPECT_NEAR(picture.height(), (width - 20) / 2.0, 1) << width;
    EXPECT_LE(cell.noticeImgView()->geometry().right(), width - 1) << width;
    const double g = NoticePublishCell::contentHeight(record, 0, width);
    // The 24 at the top grows with the width, while 20, 55 and 65 stay fixed. The text's part
    // comes from contentHeight for the same width.
    EXPECT_DOUBLE_EQ(NoticePublishCell::heightForNotice(record, 0, width), 24 * expectedgrowth::scaled(width, ui::Screen::height()) + g + (width - 20) / 2.0 + 65);
  }
}

// Uses line breaks rather than one long text, so that the number of lines doesn't depend on how
// the font wraps.
TEST_F(CircleNoticesTest, TenLinesAreCutInTheListAndWholeInTheDetail) {
  QStringList lines;
  for (int i = 0; i < 10; ++i) lines << QStringLiteral("第%1行").arg(i + 1);
  const QVariantMap record = noticeRecord(1, QJsonValue::Null, 1, lines.join('\n')).toVariantMap();
  // In the list the text part stops at 36 + 10, which makes the row 24 + 46 + 55 = 125 high.
  EXPECT_DOUBLE_EQ(NoticePublishCell::heightForNotice(record, 0, 320), 24 + (36 + 10) + 55);
  // Kind 1 measures all ten lines, so it must exceed the list's 46.
  const double whole = NoticePublishCell::contentHeight(record, 1, 320);
  EXPECT_GT(whole, 36 + 10);
  EXPECT_DOUBLE_EQ(NoticePublishCell::heightForNotice(record, 1, 320), 24 + whole + 55);
  NoticePublishCell detail("NOTICECELL");
  detail.resize(320, 100);
  detail.setCellKind(1);
  detail.setNoticeDic(record);
  // The measured height is fractional and a widget's is not, so it is rounded before comparing.
  EXPECT_EQ(detail.noticeContentLabel()->height(), qRound(whole));
  EXPECT_EQ(detail.noticeContentLabel()->text(), lines.join('\n'));
}

// The list changes between the delete's request and its answer. A row number remembered from the
// request would then point to a different notice.
TEST_F(CircleNoticesTest, ADeleteFindsItsRowByIdAfterARefresh) {
  host.onSequence(kNoticesPagePath, {{.body = noticesPage({noticeRecord(1), noticeRecord(2), noticeRecord(3)})},
                              {.body = noticesPage({noticeRecord(4), noticeRecord(1), noticeRecord(2), noticeRecord(3)})}});
  // The first delete is held back so that a refresh can overtake it; the second is refused.
  host.onSequence(kNoticeDeletePath, {{.body = envelope(1, QJsonValue::Null), .hold = true},
                                {.body = envelope(0, QJsonValue::Null)}});
  NoticesViewController *list = openNotices(2);
  ASSERT_TRUE(waitFor(kNoticesPagePath, 1));
  list->commitEditingStyle(list->noticeTable(), ui::TableViewCell::EditingStyle::Delete, {0, 1});  // notice 2
  // The reply is held, so this waits for the request to arrive and not for its answer.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kNoticeDeletePath).size() == 1; }));
  EXPECT_EQ(requestsTo(kNoticeDeletePath).first().form("id"), "2");
  pull(list, true);  // a new notice comes first: notice 2 moves to row 2
  // Events only: a second of the clock a turn would run the page's request
  // into its timeout before a slow reply lands.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return list->noticeArray().size() == 4; }));
  host.release();
  ASSERT_TRUE(waitFor(kNoticeDeletePath, 1));
  // Before the answer the list is 4, 1, 2, 3. Removing row 1, where notice 2 used to be, would
  // leave 4, 2, 3; finding it by "ID" leaves 4, 1, 3.
  EXPECT_EQ(ids(list->noticeArray()), (QList<int>{4, 1, 3}));
  EXPECT_EQ(list->noticeTable()->numberOfRowsInSection(0), 3);
  // A refused delete keeps the row, quietly.
  list->commitEditingStyle(list->noticeTable(), ui::TableViewCell::EditingStyle::Delete, {0, 0});
  ASSERT_TRUE(waitFor(kNoticeDeletePath, 2));
  EXPECT_EQ(ids(list->noticeArray()), (QList<int>{4, 1, 3}));
}

// A refresh asked before a delete and answered after it: the deleted notice
// does not come back, and the notices are asked again; a next page is taken
// without it.
TEST_F(CircleNoticesTest, APageAskedBeforeADeleteNeverBringsTheNoticeBack) {
  // The second reply still lists notice 2, as it was asked for before the delete. The third is
  // what the server would say afterwards.
  host.onSequence(kNoticesPagePath,
                  {{.body = noticesPage({noticeRecord(1), noticeRecord(2), noticeRecord(3)})},
                   {.body = noticesPage({noticeRecord(1), noticeRecord(2), noticeRecord(3)}), .hold = true},
                   {.body = noticesPage({noticeRecord(1), noticeRecord(3)})}});
  host.on(kNoticeDeletePath, {.body = envelope(1, QJsonValue::Null)});
  NoticesViewController *list = openNotices(2);
  ASSERT_TRUE(waitFor(kNoticesPagePath, 1));
  pull(list, true);
  // Makes sure the refresh has reached the host before the delete is sent; the other way round
  // would test nothing.
  ASSERT_TRUE(host.waitForHeld(1));
  list->commitEditingStyle(list->noticeTable(), ui::TableViewCell::EditingStyle::Delete, {0, 1});  // notice 2
  // The delete is answered first, while the old page is still held.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return ids(list->noticeArray()) == QList<int>({1, 3}); }));
  host.release();
  ASSERT_TRUE(waitFor(kNoticesPagePath, 3)) << "the notices asked again";
  // The opening, the overtaken refresh and the repeated one, each for page 1.
  EXPECT_EQ(pages(), (QStringList{"1", "1", "1"}));
  EXPECT_EQ(ids(list->noticeArray()), (QList<int>{1, 3}));
  EXPECT_EQ(list->noticeTable()->numberOfRowsInSection(0), 2);

  // The next page asked before a delete is taken without the deleted notice
  // (asked again by its number, it would skip the one that moved up).
  host.onSequence(kNoticesPagePath, {{.body = noticesPage({noticeRecord(3), noticeRecord(5)}), .hold = true}});
  // The list is 1 and 3 and the next page is 2. Its reply is held while notice 3 is deleted.
  pull(list, false);
  ASSERT_TRUE(host.waitForHeld(1));
  list->commitEditingStyle(list->noticeTable(), ui::TableViewCell::EditingStyle::Delete, {0, 1});  // notice 3
  ASSERT_TRUE(TestSupport::waitUntil([&] { return ids(list->noticeArray()) == QList<int>{1}; }));
  host.release();
  // The page brings 3 and 5. The deleted 3 is dropped and 5 is appended to the remaining 1.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return ids(list->noticeArray()) == QList<int>({1, 5}); }));
  ASSERT_TRUE(waitFor(kNoticesPagePath, 4));
  // Page 2 is asked for once. This is where the two cases differ: an overtaken refresh is
  // repeated, an overtaken next page is kept and filtered.
  EXPECT_EQ(pages(), (QStringList{"1", "1", "1", "2"}));
}

}  // namespace
