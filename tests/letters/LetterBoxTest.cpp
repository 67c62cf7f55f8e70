// The letter box on a scripted API host: the list parameters of each box,
// paging on after a failed page, the inbox tabs served from their caches,
// opening a letter (read on the host, the reader's mode, the red dot),
// deleting per box, whose avatar a row shows, the editor's rows of a draft and
// what a refused send from the reader says of the drafts.
#include <QLabel>
#include <QJsonArray>

#include "BarButtonItem.h"
#include "ImageView.h"
#include "LetterContentCoding.h"
#include "LetterFixture.h"
#include "LettersSentViewController.h"
#include "LettersShowDetailViewController.h"
#include "NavigationItem.h"
#include "PullRefresh.h"
#include "TabStrip.h"
#include "UIImageViewHeadImage.h"

using namespace lettertest;

namespace {
// Drives a letter box pushed onto the fixture's navigation stack and compares two sides: the
// requests that reached the scripted host, and what the box, its rows, the reader and the editor
// then hold. Where rows matter, the list answer is scripted before the box opens, because opening
// it sends the first list request. Answers come back later, so a test waits for a request count
// before it looks at the result. Tests that loop over cases clear the request log and pop back
// before the next case, so counts start from one again.
const QString kListPath = QStringLiteral("/api/ViewData/Get_c_CorrespondenceAction");

// One letter from account 100231, the account the list requests carry, to 1002417. Its state and
// type are fixed whichever box asks, so a test that depends on them must insert its own.
QJsonObject record(int id, const QString &phone = QStringLiteral("13912345672")) {
  // The body is coded here and the tests expect plain text back in rows and editor. content and
  // Coding must come from the same call, and k must repeat the 3 passed to it.
  const QVariantMap coded = LetterContentCoding::codingWithPara(
      {{"content", QStringLiteral("见字如面，第%1封").arg(id)}}, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF"), 3);
  // The send and update times differ on purpose: a draft row must show 2026-11-30 09:00:00, and
  // equal times could not tell which field it read.
  return {{"ID", QString::number(id)}, {"AddresseeName", "李娜"},  {"AddresseePhone", phone},
          {"AddresseeCRUID", "1002417"}, {"CRUID", "100231"},      {"formName", "张伟"},
          {"Title", "问候"},             {"Greetings", "您好！"},  {"invoke", "老同学"},  {"content", coded.value("content").toString()},
          {"Coding", coded.value("Coding").toString()},             {"k", 3},
          {"sState", "2"},               {"tType", "2"},           {"_sendTime", "2026-12-01 10:00:00"},
          {"_send_Time", "2026-12-01 10:00:00"},                   {"_updateTime", "2026-11-30 09:00:00"}};
}

// An empty list gives Result 1 with an empty Data array, which is a successful answer without
// letters and not a failure.
TestHost::Reply page(std::initializer_list<int> ids) {
  QJsonArray data;
  for (int id : ids) data.append(record(id));
  return {.body = json({{"Result", 1}, {"Message", ""}, {"Data", data}})};
}
// The message text matters: tests look for it again in the hint after a failed page and in the
// alert after a failed send.
const TestHost::Reply kFailed{.body = R"({"Result":0,"Message":"忙"})"};

// Keeps each call in order instead of the last value, so a test can check how often the box
// reported as well as what.
struct RedDot : LettersSentViewControllerDelegate {
  QList<bool> told;
  void shouldShowRedLabel(bool show) override { told << show; }
};
}  // namespace

class LetterBoxTest : public LetterFixture {
 public:
  // Type and delegate are set before the push, because loading the view already sends the first
  // list request, and its answer may be reported to the delegate.
  LettersSentViewController *openBox(int type, RedDot *dot = nullptr) {
    box = new LettersSentViewController;
    box->setType(type);
    if (dot) box->setDelegate(dot);
    nav->pushViewController(box, false);
    box->loadViewIfNeeded();
    return box;
  }
  QList<TestHost::Request> lists() const { return requestsTo(kListPath); }
  // Taken in row order, so comparing with a list checks the order of the rows as well as which
  // letters are there.
  QStringList ids() const {
    QStringList out;
    for (const QVariant &v : box->dataSource()) out << v.toMap().value("ID").toString();
    return out;
  }
  // A QPointer turns null when the box is destroyed, so it does not dangle after the navigation
  // stack lets go of a popped box.
  QPointer<LettersSentViewController> box;
};

TEST_F(LetterBoxTest, EachBoxAsksForItsOwnList) {
  struct Case {
    int type;
    int tab;
    const char *title, *tType, *sState;
  };
  for (const Case &c : {Case{0, 0, "信箱", "1", "2"}, Case{0, 1, "信箱", "1", "3"}, Case{1, 0, "记录", "3", "2"},
                        Case{2, 0, "草稿", "2", "1"}}) {
    host.clearRequests();
    host.on(kListPath, page({}));
    openBox(c.type);
    // The inbox opens on its first tab and sends that request first. The test waits for it, then
    // sets the index and calls the change handler itself.
    if (c.tab) {
      ASSERT_TRUE(waitFor(kListPath, 1));
      box->segmentControl()->setSelectedSegmentIndex(1);
      box->segmentedControlChangedValue(box->segmentControl());
    }
    // With tab 1 the wanted request is the second one (1 + 1), so last() is the one with sState 3
    // and not the opening request with sState 2.
    ASSERT_TRUE(waitFor(kListPath, 1 + c.tab)) << c.title;
    const TestHost::Request r = lists().last();
    EXPECT_EQ(box->title(), QString::fromUtf8(c.title));
    EXPECT_EQ(r.form("CRUID"), "100231");
    EXPECT_EQ(r.form("PageIndex"), "1");
    EXPECT_EQ(r.form("tType"), c.tType) << c.title;
    EXPECT_EQ(r.form("sState"), c.sState) << c.title;
    EXPECT_EQ(box->segmentControl()->isVisible(), c.type == 0);
    nav->popViewController(false);
  }
}

TEST_F(LetterBoxTest, PullUpAfterAFailedPageAsksForThatPageAgain) {
  // The second answer fails, so the page number may only move on after a success: pages 1, 2 and 2
  // are asked, and letter 3 is appended by the last one.
  host.onSequence(kListPath, {page({1, 2}), kFailed, page({3})});
  openBox(1);
  ASSERT_TRUE(waitFor(kListPath, 1));
  box->requestDataIsLoadMore(true);
  ASSERT_TRUE(waitFor(kListPath, 2));
  EXPECT_EQ(ids(), (QStringList{"1", "2"}));  // a failed page leaves the list
  EXPECT_TRUE(hints().contains("数据拉取失败:忙"));
  box->requestDataIsLoadMore(true);
  ASSERT_TRUE(waitFor(kListPath, 3));
  QStringList pages;
  for (const TestHost::Request &r : lists()) pages << r.form("PageIndex");
  EXPECT_EQ(pages, (QStringList{"1", "2", "2"}));
  EXPECT_EQ(ids(), (QStringList{"1", "2", "3"}));
}

TEST_F(LetterBoxTest, OpeningUnreadLettersMovesThemToTheReadTabWithoutAsking) {
  RedDot dot;
  host.on(kListPath, page({5, 6}));
  host.on(kActionPath, {.body = R"({"Result":1,"Message":""})"});
  openBox(0, &dot);
  ASSERT_TRUE(waitFor(kListPath, 1));
  // The first answer holds unread letters, so the dot is reported once as shown.
  EXPECT_EQ(dot.told, QList<bool>{true});

  for (const char *id : {"5", "6"}) {
    ASSERT_TRUE(ids().contains(id));
    // The row is looked up by ID because an opened letter leaves this list once it is marked read:
    // letter 6 is in row 1 while 5 is still listed and in row 0 after that.
    box->didSelectRowAtIndexPath(box->tableView(), {0, int(ids().indexOf(id))});
    auto *reader = qobject_cast<LettersShowDetailViewController *>(nav->topViewController());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->type(), 2);
    EXPECT_EQ(reader->data().value("ID").toString(), id);
    nav->popViewController(false);
  }
  ASSERT_TRUE(waitFor(kActionPath, 2));
  // The two mark-read requests go out side by side, so they may arrive in
  // either order.
  QStringList marked;
  for (const TestHost::Request &read : requestsTo(kActionPath)) {
    marked << read.form("ID");
    EXPECT_EQ(read.form("actionType"), "4");
    EXPECT_EQ(read.form("sState"), "2");
  }
  marked.sort();
  EXPECT_EQ(marked, (QStringList{"5", "6"}));
  // True for the loaded list, true again when one of two letters has moved and one is left, false
  // when the last has moved.
  EXPECT_EQ(dot.told, (QList<bool>{true, true, false}));
  EXPECT_TRUE(box->dataSource().isEmpty());

  box->segmentControl()->setSelectedSegmentIndex(1);
  box->segmentedControlChangedValue(box->segmentControl());
  pump();
  // Still one list request: the read tab is filled by the letters moved into it, not by asking the
  // host.
  EXPECT_EQ(lists().size(), 1);
  // Sorted because the order in which the letters moved depends on which mark was answered first.
  QStringList readIds = ids();
  readIds.sort();
  EXPECT_EQ(readIds, (QStringList{"5", "6"}));
  // Back on the unread tab its (empty) cache is asked again.
  box->segmentControl()->setSelectedSegmentIndex(0);
  box->segmentedControlChangedValue(box->segmentControl());
  ASSERT_TRUE(waitFor(kListPath, 2));
  // Asking for the unread list again must not empty the read cache, which is kept apart from it.
  EXPECT_EQ(box->readDataSource().size(), 2);
}

TEST_F(LetterBoxTest, DraftRowOpensTheReaderInModeZeroAndItsIconTheEditor) {
  host.on(kListPath, page({8}));
  host.on(kActionPath, {.body = R"({"Result":1,"Message":""})"});
  openBox(2);
  ASSERT_TRUE(waitFor(kListPath, 1));
  // The row is requested straight from the box and not through the table, so the test owns it and
  // deletes it at the end.
  auto *cell = static_cast<LettersTableViewCell *>(box->cellForRowAtIndexPath(box->tableView(), {0, 0}));
  EXPECT_EQ(cell->accessoryType(), ui::TableViewCell::AccessoryType::None);
  ASSERT_NE(cell->editIcon(), nullptr);
  EXPECT_EQ(cell->timeLabel()->text(), "2026-11-30 09:00:00");
  box->didSelectRowAtIndexPath(box->tableView(), {0, 0});
  auto *reader = qobject_cast<LettersShowDetailViewController *>(nav->topViewController());
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->type(), 0);
  ASSERT_TRUE(reader->isNeedReloadDataBlock());
  // The box leaves this block on the reader. Calling it makes the box ask for its list again,
  // starting from page 1.
  reader->isNeedReloadDataBlock()(false);
  ASSERT_TRUE(waitFor(kListPath, 2));
  EXPECT_EQ(lists().last().form("PageIndex"), "1");
  nav->popViewController(false);

  cell->actionTap();
  auto *edit = qobject_cast<EditLetterViewController *>(nav->topViewController());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->type(), 0);
  EXPECT_EQ(edit->ID(), "8");
  // The editor gets the account of the addressee, 1002417, and not that of the writer, 100231.
  EXPECT_EQ(edit->Cruid(), "1002417");
  EXPECT_EQ(edit->inputMessageArr().value(2).toList().value(0).toString(), "见字如面，第8封");
  delete cell;
}

TEST_F(LetterBoxTest, SwipeDeleteNamesTheBoxAndKeepsTheRowWhenRefused) {
  for (int type : {0, 1, 2}) {
    host.clearRequests();
    host.on(kListPath, page({1, 2}));
    // The first delete is refused and the second accepted, so the same swipe is made twice: letter
    // 2 must survive the first and go with the second.
    host.onSequence(kActionPath, {kFailed, {.body = R"({"Result":1,"Message":""})"}});
    openBox(type);
    ASSERT_TRUE(waitFor(kListPath, 1));
    EXPECT_TRUE(box->canEditRowAtIndexPath(box->tableView(), {0, 1}));
    box->commitEditingStyle(box->tableView(), ui::TableViewCell::EditingStyle::Delete, {0, 1});
    ASSERT_TRUE(waitFor(kActionPath, 1));
    EXPECT_EQ(ids(), (QStringList{"1", "2"}));
    box->commitEditingStyle(box->tableView(), ui::TableViewCell::EditingStyle::Delete, {0, 1});
    ASSERT_TRUE(waitFor(kActionPath, 2));
    EXPECT_EQ(ids(), QStringList{"1"});
    const TestHost::Request r = requestsTo(kActionPath).last();
    EXPECT_EQ(r.form("ID"), "2");
    EXPECT_EQ(r.form("actionType"), "3");
    // The box is named by its type plus one: 1 for the inbox, 2 for the record, 3 for the drafts.
    EXPECT_EQ(r.form("k_"), QString::number(type + 1));
    nav->popViewController(false);
  }
}

// A page asked before a delete and answered after it: the letter stays gone.
// A first page (a pull-down) is asked again; a next page (a pull-up) is taken
// without it (asked again by its number, it would skip a letter).
TEST_F(LetterBoxTest, APageAskedBeforeADeleteNeverBringsTheLetterBack) {
  // held is the answer asked for before the delete and let go after it, again is what a repeated
  // request would get, and asked counts all list requests including the opening one.
  struct Case {
    const char *name;
    bool down;
    TestHost::Reply held, again;
    QStringList after;
    int asked;
  };
  // Both held answers still contain letter 2, the one deleted while they wait.
  TestHost::Reply heldFirst = page({1, 2, 3}), heldNext = page({2, 4});
  heldFirst.hold = heldNext.hold = true;
  // First page: opening, held and repeated request make 3, and the repeat gives 1 and 3. Next
  // page: opening and held make 2, where 2 is dropped from the held answer and 4 is appended.
  const Case cases[] = {
      {"first page", true, heldFirst, page({1, 3}), {"1", "3"}, 3},
      {"next page", false, heldNext, page({}), {"1", "3", "4"}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    host.clearRequests();
    host.on(kListPath, page({1, 2, 3}));
    host.on(kActionPath, {.body = R"({"Result":1,"Message":""})"});
    openBox(1);
    ASSERT_TRUE(waitFor(kListPath, 1));
    // Scripted only after the first page has come, or the opening request would use up the held
    // answer.
    host.onSequence(kListPath, {c.held, c.again});
    if (c.down) PullRefresh::of(box->tableView())->beginPullDown();
    else PullRefresh::of(box->tableView())->beginPullUp();
    // The delete may start only once the list request is waiting at the host, otherwise the two
    // would not overlap.
    ASSERT_TRUE(host.waitForHeld(1));
    box->commitEditingStyle(box->tableView(), ui::TableViewCell::EditingStyle::Delete, {0, 1});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return ids() == QStringList({"1", "3"}); })) << "the delete answered";
    host.release();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return ids() == c.after; })) << ids().join(",").toStdString();
    ASSERT_TRUE(waitFor(kListPath, c.asked));
    // The exact count matters for the next page, where a third request would mean the page was
    // asked for again.
    EXPECT_EQ(lists().size(), c.asked);
    nav->popViewController(false);
  }
}

TEST_F(LetterBoxTest, RowShowsTheOtherPartyByTheLoginPhoneInSixtyFourBits) {
  Preferences::standard().setObject("tempPhone", "13812345678");
  struct Case {
    const char *phone;
    const char *name, *avatar;
  };
  // The phones differ only in the last digit and both exceed 4294967295. Read with a 32-bit toInt
  // both would become 0 and look equal. A match shows the writer, any other number the addressee.
  for (const Case &c : {Case{"13812345678", "张伟", "100231"}, Case{"13812345679", "李娜", "1002417"}}) {
    LettersTableViewCell cell(ui::TableViewCell::CellStyle::Default, "x", 0);
    // As the box's list places it.
    cell.resize(375, 90);
    cell.layoutIfNeeded();
    QVariantMap r = record(3, c.phone).toVariantMap();
    r.insert("AddresseePhone", QString::fromLatin1(c.phone));
    cell.setModel(LettesTableViewCellModel(r, 1));
    EXPECT_EQ(cell.nameLabel()->text(), c.name) << c.phone;
    EXPECT_EQ(UIImageViewHeadImage::usernameOf(cell.userHeader()), c.avatar) << c.phone;
    EXPECT_EQ(cell.detailLabel()->text(), "问候");
    EXPECT_TRUE(cell.contentLabel()->text().startsWith("见字如面")) << cell.contentLabel()->text().toStdString();
    // The model was made with type 1, the record; a draft row, type 2, does have the icon.
    EXPECT_EQ(cell.editIcon(), nullptr);
  }
}

TEST_F(LetterBoxTest, EditorRowsOfARecordWithNullsAndAnUnknownType) {
  QVariantMap r = record(4).toVariantMap();
  r.insert("Image", Value::null());
  // 9 is no known type, so the first field of the second group falls back to 通用.
  r.insert("tType", 9);
  r.insert("Blessing", Value::null());
  r.insert("Signature", Value::null());
  r.insert("Title", Value::null());
  r.insert("CreateTime", "2026-11-30 09:00:00");
  const QVariantList rows = LettersSentViewController::dealLetterData(r);
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[0].toList(), (QVariantList{"李娜", "13912345672"}));
  // Null fields reopen empty: "<null>" would show and be saved back.
  EXPECT_EQ(rows[1].toList(), (QVariantList{"通用", "", "老同学", "您好！"}));
  EXPECT_EQ(rows[2].toList(), (QVariantList{"见字如面，第4封", ""}));
  EXPECT_EQ(rows[3].toList(), (QVariantList{"", "", "2026-11-30"}));
  // The type may come as a number, as above, or as a string, as here; both must be accepted.
  r.insert("tType", "4");
  EXPECT_EQ(LettersSentViewController::dealLetterData(r)[1].toList().value(0).toString(), "爱情");

  r.insert("AddresseeCRUID", Value::null());
  // No list is scripted, since the record goes straight into the edit action.
  openBox(2);
  box->editActionWithData(r);
  auto *edit = qobject_cast<EditLetterViewController *>(nav->topViewController());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Cruid(), "");
  EXPECT_EQ(edit->inputMessageArr().value(3).toList().value(1).toString(), "");
}

TEST_F(LetterBoxTest, RowsShowNullTitlesAndWritersEmptyAndTimeAndBodyInLightGrey) {
  // The login phone equals the addressee's, so the row has to show the writer, whose name is null
  // here.
  Preferences::standard().setObject("tempPhone", "13912345672");
  QJsonObject r = record(7);
  r.insert("Title", QJsonValue::Null);
  r.insert("formName", QJsonValue::Null);
  host.on(kListPath, {.body = json({{"Result", 1}, {"Message", ""}, {"Data", QJsonArray{r}}})});
  openBox(0);
  ASSERT_TRUE(waitFor(kListPath, 1));
  pump();
  ASSERT_EQ(box->dataSource().size(), 1);
  // The row as the box shows it, inside its table.
  box->tableView()->reloadData();
  pump();
  auto *cell = qobject_cast<LettersTableViewCell *>(box->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->nameLabel()->text(), "");  // the letter is to me: its writer
  EXPECT_EQ(cell->detailLabel()->text(), "");
  // What the row draws, not what its palette says: the darkest text pixel.
  const auto darkest = [](QLabel *label) {
    const QImage shot = label->grab().toImage();
    // Starts at white, so a label without dark pixels returns a high value.
    int least = 255;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) least = qMin(least, qGray(shot.pixel(x, y)));
    return least;
  };
  EXPECT_GE(darkest(cell->timeLabel()), 150) << "time drawn dark";
  EXPECT_GE(darkest(cell->contentLabel()), 150) << "body drawn dark";
  // A label that draws nothing would pass the lightness check above, so the time must also have
  // some pixel below 230.
  EXPECT_LT(darkest(cell->timeLabel()), 230) << "time not drawn at all";
}

// A send refused from the reader says the letter waits in the drafts only
// when it is a draft: a letter of the sent record was never there.
TEST_F(LetterBoxTest, AFailedSendFromTheReaderNamesTheDraftsOnlyForADraft) {
  // k comes once as a number and once as a string, and both must send. The host's own message
  // stays first, and only the draft gets the second line.
  const struct {
    const char *name;
    int box;
    const char *sState;
    QJsonValue k;
    const char *message;
  } cases[] = {
      {"draft", 2, "1", 3, "忙\n信件仍在草稿箱中，可稍后再发送"},
      {"sent record", 1, "4", "3", "忙"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    host.clearRequests();
    QJsonObject r = record(9);
    r.insert("sState", c.sState);
    r.insert("k", c.k);
    host.on(kListPath, {.body = json({{"Result", 1}, {"Message", ""}, {"Data", QJsonArray{r}}})});
    // Every action is refused, the read mark included, so that refusal must not raise an alert of
    // its own: exactly one is expected at the end.
    host.on(kActionPath, kFailed);
    openBox(c.box);
    ASSERT_TRUE(waitFor(kListPath, 1));
    box->didSelectRowAtIndexPath(box->tableView(), {0, 0});
    auto *reader = qobject_cast<LettersShowDetailViewController *>(nav->topViewController());
    ASSERT_NE(reader, nullptr);
    // The box marks the letter read as it opens it: counted once it came, or
    // on a loaded machine the mark arrives after the count and passes for the send.
    ASSERT_TRUE(waitFor(kActionPath, 1)) << "the read mark";
    ASSERT_EQ(requestsTo(kActionPath).last().form("actionType"), "4");
    const int before = int(requestsTo(kActionPath).size());
    ui::BarButtonItem *send = reader->navigationItem()->rightBarButtonItem();
    ASSERT_NE(send, nullptr);
    ASSERT_EQ(send->title(), "发送");
    // Sending takes three steps: the bar button, OK in the date panel, then the confirming alert.
    // Only after the last does the request with actionType 5 go out.
    send->trigger();
    settle();
    reader->datePickerView()->okButtonPressed();
    settle();
    ASSERT_TRUE(tapAlert("发送"));
    ASSERT_TRUE(waitFor(kActionPath, before + 1));
    EXPECT_EQ(requestsTo(kActionPath).last().form("actionType"), "5");
    pump();
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(ui::AlertView::visibleAlerts().first()->title(), "发送失败");
    EXPECT_EQ(ui::AlertView::visibleAlerts().first()->message(), QString::fromUtf8(c.message));
    closeAlerts();
    // Box and reader are both on the stack, so one pop would leave the box there for the next
    // case.
    nav->popToViewController(home, false);
    pump();
  }
}
