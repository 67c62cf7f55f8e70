// The letters home: its rows and what they open, and the red dot from the
// opener, the host's first unread page (which overrides the opener) and the
// inbox's reports.
#include <QLabel>

#include "Screen.h"

#include "LetterFixture.h"
#include "LettersWriteViewController.h"
#include "PencilFriendViewController.h"

using namespace lettertest;

namespace {
// The app writes "%@/api…" after a base ending in "/"; the request layer sends it as "/api…".
const QString kDotPath = QStringLiteral("/api/ViewData/Get_c_CorrespondenceAction");
}

class LettersHomeTest : public LetterFixture {
 public:
  LettersViewController *openHome(bool hasNew) {
    auto *letters = new LettersViewController;
    letters->setHasNew(hasNew);
    nav->pushViewController(letters, false);
    letters->loadViewIfNeeded();
    pump();
    return letters;
  }
  // The dot as painted on the "信箱" row the table shows.
  bool dotPainted(LettersViewController *letters) {
    pump();
    ui::TableViewCell *row = letters->tableView()->cellForRowAtIndexPath({0, 1});
    if (!row || !row->isVisible()) return false;
    const QImage shot = row->grab().toImage();
    const QPoint at = row->contentView()->mapTo(row, LettersViewController::redLabelCentre(ui::Screen::height()).toPoint());
    const QColor seen = shot.pixelColor(at);
    return seen.red() > 200 && seen.green() < 80 && seen.blue() < 80;
  }
  bool dotShown(LettersViewController *letters) {
    letters->tableView()->reloadData();
    pump();
    return letters->cell() && letters->redLabel()->parent() && !letters->redLabel()->isHidden();
  }
};

TEST_F(LettersHomeTest, TheReplyOverridesTheOpenerAndTheInboxOverridesTheReply) {
  struct Case {
    const char *what;
    TestHost::Reply reply;
    bool shown;
  };
  const std::vector<Case> cases{
      {"no unread letter", {.body = R"({"Result":1,"Message":"","Data":[]})"}, false},
      {"a refusal", {.body = R"({"Result":0,"Message":"x","Data":[{"ID":"1"}]})"}, false},
      {"a failure", {.status = 500, .body = ""}, false},
      {"an unread letter", {.body = R"({"Result":1,"Message":"","Data":[{"ID":"1"}]})"}, true},
  };
  for (const Case &c : cases) {
    host.clearRequests();
    host.on(kDotPath, c.reply);
    LettersViewController *letters = openHome(!c.shown);
    EXPECT_EQ(dotShown(letters), !c.shown) << c.what;  // the opener's flag first
    ASSERT_TRUE(waitFor(kDotPath, 1));
    const TestHost::Request r = requestsTo(kDotPath).first();
    EXPECT_EQ(r.form("CRUID"), "100231");
    EXPECT_EQ(r.form("PageIndex"), "1");
    EXPECT_EQ(r.form("sState"), "2");
    EXPECT_EQ(r.form("tType"), "1");
    EXPECT_EQ(dotShown(letters), c.shown) << c.what;
    letters->shouldShowRedLabel(!c.shown);
    EXPECT_EQ(dotShown(letters), !c.shown) << c.what;
    nav->popViewController(false);
  }
}

// What the member sees: a red dot painted on the "信箱" row the table shows,
// after the host's answer and after a visit to the inbox.
TEST_F(LettersHomeTest, AnUnreadLetterPaintsTheDotOnTheShownInboxRow) {
  const std::string unread = R"({"Result":1,"Message":"","Data":[{"ID":"7","Title":"问候","sState":"2"}]})";
  host.on(kDotPath, {.body = unread});
  LettersViewController *letters = openHome(false);
  ASSERT_TRUE(waitFor(kDotPath, 1));
  EXPECT_TRUE(dotPainted(letters)) << "the host's first unread page";

  letters->didSelectRowAtIndexPath(letters->tableView(), {0, 1});
  auto *box = qobject_cast<LettersSentViewController *>(nav->topViewController());
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(waitFor(kDotPath, 2));
  ASSERT_EQ(box->dataSource().size(), 1);
  nav->popViewController(false);
  pump();
  EXPECT_TRUE(dotPainted(letters)) << "the inbox still holds it";
}

// Deleting unread letters in the inbox: the dot stays while one remains and
// goes with the last; a refused deletion changes nothing.
TEST_F(LettersHomeTest, DeletingTheLastUnreadLetterTakesTheDotAway) {
  const auto letter = [](const char *id) {
    return QString::fromLatin1(R"({"ID":"%1","Title":"问候","sState":"2","CRUID":"1002417"})").arg(QLatin1String(id));
  };
  const std::string two = QString::fromLatin1(R"({"Result":1,"Message":"","Data":[%1,%2]})")
                              .arg(letter("7"), letter("8"))
                              .toStdString();
  host.on(kDotPath, {.body = two});
  host.onSequence(lettertest::kActionPath, {{.body = R"({"Result":1,"Message":""})"},
                                            {.body = R"({"Result":0,"Message":"书信不存在"})"},
                                            {.body = R"({"Result":1,"Message":""})"}});
  LettersViewController *letters = openHome(false);
  ASSERT_TRUE(waitFor(kDotPath, 1));
  letters->didSelectRowAtIndexPath(letters->tableView(), {0, 1});
  auto *box = qobject_cast<LettersSentViewController *>(nav->topViewController());
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(waitFor(kDotPath, 2));
  ASSERT_EQ(box->dataSource().size(), 2);

  struct Step {
    const char *what;
    qsizetype rowsLeft;
    bool dot;
  };
  for (const Step &s : {Step{"one of two deleted", 1, true}, Step{"the last refused", 1, true},
                        Step{"the last deleted", 0, false}}) {
    const int sent = int(requestsTo(lettertest::kActionPath).size());
    box->commitEditingStyle(box->tableView(), ui::TableViewCell::EditingStyle::Delete, {0, 0});
    ASSERT_TRUE(waitFor(lettertest::kActionPath, sent + 1)) << s.what;
    pump();
    EXPECT_EQ(box->dataSource().size(), s.rowsLeft) << s.what;
    EXPECT_EQ(letters->hasNew(), s.dot) << s.what;
  }
  nav->popViewController(false);
  pump();
  EXPECT_FALSE(dotPainted(letters)) << "no unread letter remains";
}

TEST_F(LettersHomeTest, RowsOpenTheirScreens) {
  host.on(kDotPath, {.body = R"({"Result":1,"Message":"","Data":[]})"});
  LettersViewController *letters = openHome(false);
  ASSERT_EQ(letters->numberOfRowsInSection(letters->tableView(), 0), 4);
  ASSERT_EQ(letters->numberOfRowsInSection(letters->tableView(), 1), 1);
  struct Case {
    ui::IndexPath at;
    const char *title;
    int boxType;  // -1: no box
  };
  for (const Case &c : {Case{{0, 0}, "写信", -1}, Case{{0, 1}, "信箱", 0}, Case{{0, 2}, "草稿", 2},
                        Case{{0, 3}, "记录", 1}, Case{{1, 0}, "笔友", -1}}) {
    std::unique_ptr<ui::TableViewCell> cell(letters->cellForRowAtIndexPath(letters->tableView(), c.at));
    EXPECT_EQ(cell->textLabel()->text(), c.title);
    letters->didSelectRowAtIndexPath(letters->tableView(), c.at);
    ui::ViewController *top = nav->topViewController();
    if (c.boxType >= 0) {
      auto *box = qobject_cast<LettersSentViewController *>(top);
      ASSERT_NE(box, nullptr) << c.title;
      EXPECT_EQ(box->type(), c.boxType);
    } else if (c.at.section == 0) {
      EXPECT_NE(qobject_cast<LettersWriteViewController *>(top), nullptr);
    } else {
      EXPECT_NE(qobject_cast<PencilFriendViewController *>(top), nullptr);
    }
    nav->popViewController(false);
    pump();
  }
}

TEST(LettersHomeDotTest, CentreByScreenHeight) {
  EXPECT_EQ(LettersViewController::redLabelCentre(568), QPointF(80, 18));
  EXPECT_EQ(LettersViewController::redLabelCentre(667), QPointF(80, 18));
  EXPECT_EQ(LettersViewController::redLabelCentre(736), QPointF(85, 18));
}
