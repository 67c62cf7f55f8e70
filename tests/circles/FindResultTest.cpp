// "查找": the search-kind sheet and its three choices, the text sent as typed,
// a failed search keeping the old results, an empty result's hint.
#include "CircleDetailViewViewController.h"
#include "CirclesFixture.h"
#include "FindResultTableViewCell.h"
#include "FindResultViewController.h"
#include "ShownAlerts.h"

namespace {

using circlestest::envelope;

// Both the scripted reply and the request counts use this one path, so a typo here would fail
// every wait in the tests below.
const QString kSearchCirclesPath = QStringLiteral("/API/SearchCircles1");

// Each name is built from its id, so id 302 comes back as "圈子302". That is how a test can tell
// from a row's text which record it shows.
std::string foundCircles(const QList<int> &ids) {
  QJsonArray data;
  for (int id : ids) data.append(QJsonObject{{"ID", id}, {"qName", QStringLiteral("圈子%1").arg(id)}, {"y", 2}, {"yl5", 1}, {"bq", "诚信"}});
  return envelope(1, data);
}

// The tests drive the page through its search bar and sheet and then compare the form sent to the
// scripted host with the page's data source. The host, the waits and the hint lookup come from the
// fixture.
class FindResultTest : public CirclesFixture {
 protected:
  FindResultViewController *openPage() { return open(new FindResultViewController); }
  // Types the text, presses the search key and chooses in the sheet.
  void search(FindResultViewController *page, const QString &text, const QString &kind) {
    // ASSERT_ macros need a void function, and a failed one leaves just this helper, not the test
    // that called it. The helper stops at the tapped button: waiting for a request is left to the
    // caller, because "取消" sends none.
    page->search()->setText(text);
    page->searchBarSearchButtonClicked(page->search());
    settle();
    // Exactly one sheet may be on screen, so an alert controller left over from an earlier search
    // fails here instead of being tapped by mistake.
    const QList<ui::AlertController *> sheets = ui::AlertController::visibleAlertControllers();
    ASSERT_EQ(sheets.size(), 1);
    ui::AlertController *sheet = sheets.first();
    EXPECT_EQ(sheet->title(), "搜索方式");
    EXPECT_EQ(sheet->preferredStyle(), ui::AlertController::Style::ActionSheet);
    QStringList titles;
    for (const ui::AlertAction &a : sheet->actions()) titles << a.title();
    EXPECT_EQ(titles, (QStringList{"按圈子名称搜索", "按圈子ID搜索", "取消"}));
    sheet->tapButton(kind);
    settle();
  }
  // Reduces result rows to their ids in order, so one comparison covers content, order and count.
  // A row without "ID" would read as 0.
  static QList<int> ids(const QVariantList &list) {
    QList<int> out;
    for (const QVariant &v : list) out << v.toMap().value("ID").toInt();
    return out;
  }
};

// Cancelling hides the cancel button but leaves the typed text in the field, and neither editing
// nor cancelling asks the host for anything.
TEST_F(FindResultTest, ThePageAndItsSearchField) {
  FindResultViewController *page = openPage();
  EXPECT_EQ(page->title(), "查找");
  EXPECT_EQ(page->search()->placeholder(), "输入关键字查找圈子");
  EXPECT_EQ(page->search()->height(), 40);
  EXPECT_EQ(page->tableView()->y(), 40);
  page->searchBarTextDidBeginEditing(page->search());
  EXPECT_TRUE(page->search()->showsCancelButton());
  page->search()->setText("北京");
  page->searchBarCancelButtonClicked(page->search());
  EXPECT_FALSE(page->search()->showsCancelButton());
  EXPECT_EQ(page->search()->text(), "北京");
  settle();
  EXPECT_TRUE(requestsTo(kSearchCirclesPath).isEmpty());
}

TEST_F(FindResultTest, EachKindSendsTheTextAsTyped) {
  // The key is the form field that must carry the text: "msg" for a search by name, "qzID" for one
  // by ID.
  struct Case {
    QString text;
    QString kind;
    QString key;
  };
  // The blanks must arrive untrimmed and "abc" must be sent even as an ID. The last two rows send
  // the same digits, so the field can depend on the chosen kind alone and not on what the text
  // looks like.
  const Case cases[] = {{"   ", "按圈子名称搜索", "msg"},
                        {"abc", "按圈子ID搜索", "qzID"},
                        {"100302", "按圈子名称搜索", "msg"},
                        {"100302", "按圈子ID搜索", "qzID"}};
  host.on(kSearchCirclesPath, {.body = foundCircles({301})});
  FindResultViewController *page = openPage();
  // One page and one host serve all four cases, so requests pile up. Case n waits for the n-th
  // request and then reads the last one.
  int n = 0;
  for (const Case &c : cases) {
    search(page, c.text, c.kind);
    ASSERT_TRUE(waitFor(kSearchCirclesPath, ++n)) << c.kind.toStdString();
    const TestHost::Request r = requestsTo(kSearchCirclesPath).last();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.form(c.key), c.text) << c.kind.toStdString();
    EXPECT_EQ(r.form("cruid"), circlestest::kMe);
    // Two fields in total, the text and "cruid", which also proves that the field of the other
    // search kind is absent.
    EXPECT_EQ(r.formFields.size(), 2);
  }
}

TEST_F(FindResultTest, CancelFailureAndEmptyResults) {
  host.on(kSearchCirclesPath, {.body = foundCircles({301, 302})});
  FindResultViewController *page = openPage();
  search(page, "北京", "按圈子名称搜索");
  ASSERT_TRUE(waitFor(kSearchCirclesPath, 1));
  EXPECT_EQ(ids(page->dataSource()), (QList<int>{301, 302}));
  EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 2);
  // Section 0, row 1 is the second result, hence id 302 and the name checked below.
  auto *cell = qobject_cast<FindResultTableViewCell *>(page->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 1}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->name()->text(), "圈子302");

  // "取消" sends nothing and keeps the rows.
  search(page, "别的", "取消");
  EXPECT_EQ(requestsTo(kSearchCirclesPath).size(), 1);
  EXPECT_EQ(page->dataSource().size(), 2);

  // A failed search keeps the old results.
  int sent = 1;
  // Two ways to fail: a well-formed reply with result 0, and a body that is not JSON at all. Both
  // must end in the same alert.
  for (const std::string &body : {envelope(0, QJsonValue::Null), std::string("<html>")}) {
    host.on(kSearchCirclesPath, {.body = body});
    search(page, "失败", "按圈子名称搜索");
    ASSERT_TRUE(waitFor(kSearchCirclesPath, ++sent));
    // The host has the request before the page has dealt with the reply, so the alert needs a wait
    // of its own.
    ASSERT_TRUE(TestSupport::waitUntil([] { return !ShownAlerts::messages().isEmpty(); })) << "the failed search's alert";
    EXPECT_EQ(ShownAlerts::messages(), QStringList{"搜索失败，请重试"});
    // The alert is closed in each round so that the next one finds a single message again.
    ShownAlerts::tapFirstButtons();
    EXPECT_EQ(ids(page->dataSource()), (QList<int>{301, 302}));
  }

  // An empty result empties the list and says so.
  host.on(kSearchCirclesPath, {.body = envelope(1, QJsonArray{})});
  search(page, "无此圈", "按圈子ID搜索");
  ASSERT_TRUE(TestSupport::waitUntil([&] { return page->dataSource().isEmpty(); }));
  settle();
  EXPECT_TRUE(hints().contains("未找到数据，请更改关键字再试一次"));
  EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 0);
  EXPECT_EQ(top(), page);
}

// Results handed over at construction fill the table with no search made. The numeric ID 7 reaches
// the circle's card as the text "7".
TEST_F(FindResultTest, FirstResultsFromTheOpener) {
  FindResultViewController *page =
      open(FindResultViewController::initWithData({QVariantMap{{"ID", 7}, {"qName", "七"}}}));
  EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 1);
  // A row opens the circle's card.
  page->didSelectRowAtIndexPath(page->tableView(), ui::IndexPath::indexPathForRow(0, 0));
  auto *card = qobject_cast<CircleDetailViewViewController *>(top());
  ASSERT_TRUE(card);
  EXPECT_EQ(card->circleID(), "7");
}

}  // namespace
