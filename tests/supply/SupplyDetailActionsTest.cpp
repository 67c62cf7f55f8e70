// The post page's actions against a scripted host: like and dislike with
// their follow-up requests, favourite, comment, reply (also after a reload,
// and a reload asked before an action and answered after it),
// deleting one's own comment, refused and failed sends, quick second taps,
// report, call and SMS alerts, and no chat with oneself.
#include <QPushButton>
#include <QTextEdit>

#include "ActionWindow.h"
#include "BarButtonItem.h"
#include "ChatViewController.h"
#include "AddressOpener.h"
#include "Keyboard.h"
#include "NavigationItem.h"
#include "PullRefresh.h"
#include "AttLabel.h"
#include "SupplyCommentCell.h"
#include "SupplyDetailViewController.h"
#include "SupplyHeaderCell.h"
#include "SupplyHomeFixture.h"
#include "SupplysAndDemandsViewController.h"
#include "Value.h"

namespace {

// Opening the page, a pull-down and asking again all go here, and so does the home's list of
// posts. Tests that use both clear the requests in between.
const QString kActionsDetailPath = QStringLiteral("/api/ViewData/Get_SupplyDemand");
// The post's actions share this path and differ by _requestType. As the tests below show, 5 sets a
// like and 6 undoes it, 1 and 2 do the same for a dislike, 7 and 8 for a favourite, 3 sends a
// comment and 4 deletes one.
const QString kActionsActionPath = QStringLiteral("/api/ViewData/SupplyDemand_ActionData");
const QString kActionsReportPath = QStringLiteral("/API/ReportInfo");

// The empty byDiscuss fields make this a comment on the post, not a reply to someone. The text
// carries the id, so comment 2 reads 评论2.
QJsonObject actionsComment(int id, const QString &cruid, const QString &name) {
  return {{"ID", id}, {"DiscussCRUID", cruid}, {"DiscussCRUName", name}, {"byDiscussCRUID", ""},
          {"byDiscussCRUName", ""}, {"discussContent", QStringLiteral("评论%1").arg(id)}};
}

// Post 7 by 1002417; the viewer is 100231 ("张伟"). "0100231" is another
// member when ids are compared as texts.
QJsonObject actionsRecord(bool liked, bool disliked, bool collected = false) {
  QJsonObject post = supplytest::post(7);
  post.insert("CRUID", "1002417");
  // One liker is always there, so the like count is 1 without the viewer and 2 with him. He goes
  // to the front, which is also where the page puts him after a fresh like.
  QJsonArray likers{QJsonObject{{"CRUID", "10025839"}, {"CRUName", "王芳"}}};
  if (liked) likers.prepend(QJsonObject{{"CRUID", "100231"}, {"CRUName", "张伟"}});
  post.insert("ZanList", likers);
  QJsonArray dislikes{QJsonObject{{"CRUID", "100275"}, {"CRUName", "陈静"}}};
  if (disliked) dislikes.prepend(QJsonObject{{"CRUID", "100231"}, {"CRUName", "张伟"}});
  post.insert("DespiseList", dislikes);
  // The three comments cover the ownership rule: another member, the viewer himself, and an id
  // that equals his only when read as a number.
  post.insert("DiscussList", QJsonArray{actionsComment(1, "10025839", "王芳"), actionsComment(2, "100231", "张伟"),
                                        actionsComment(3, "0100231", "赵六")});
  // The flags are kept in step with the lists above, so the record never says the viewer likes a
  // post whose likers lack him.
  post.insert("IsLike", liked ? 1 : 0);
  post.insert("IsDespise", disliked ? 1 : 0);
  post.insert("IsCollect", collected ? 1 : 0);
  return post;
}

std::string actionsEnvelope(const QJsonObject &o) {
  return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}
std::string actionsDetailReply(const QJsonObject &data) {
  return actionsEnvelope({{"Result", 1}, {"Message", ""}, {"Data", data}});
}
// For a new comment or reply the Tag is the id the host gave it. The other actions leave it at 0.
std::string actionsOk(int tag = 0) { return actionsEnvelope({{"Result", 1}, {"Message", ""}, {"Data", ""}, {"Tag", tag}}); }

class SupplyDetailActionsTest : public SupplyHomeFixture {
 protected:
  void SetUp() override {
    SupplyHomeFixture::SetUp();
    ui::Keyboard::install();
    // Addresses are still recorded but not opened, so the call and SMS test can read them back
    // without starting a dialler.
    AddressOpener::setOpensNothing(true);
    AddressOpener::clearRequested();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    // Qt gives keyboard focus only inside the active window. Without this wait the hasFocus checks
    // would depend on timing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  void TearDown() override {
    // Focus is given up while the widgets still exist, before the base class takes its turn.
    if (QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
    AddressOpener::setOpensNothing(false);
    SupplyHomeFixture::TearDown();
  }

  // The requests keep the order in which the host got them, so value(1) is the second one.
  QList<TestHost::Request> requestsTo(const QString &path) const {
    QList<TestHost::Request> out;
    for (const TestHost::Request &r : host.requests())
      if (r.path == path) out << r;
    return out;
  }
  QStringList codesSent() const {
    QStringList out;
    for (const TestHost::Request &r : requestsTo(kActionsActionPath)) out << r.form("_requestType");
    return out;
  }
  // First the nth request since the last clearing has to arrive, then the network has to fall idle
  // so that the replies have been handled. More than n requests also pass, so a test that forbids
  // extra ones has to check the count itself.
  [[nodiscard]] bool waitFor(const QString &path, int n) {
    if (!TestSupport::waitUntil([&] { return requestsTo(path).size() >= n; })) return false;
    const bool idle = TestSupport::waitUntil([] { return networkIdle(); });
    settle();
    return idle;
  }
  // Opens the page for post 7 with this record and waits for it.
  void openLoaded(const QJsonObject &record) {
    // The loops call this helper once per case. The page of the former case is popped first, and
    // detail is replaced below, because the old pointer may not be used after that.
    if (detail) {
      hubNav->popViewController(false);
      settle();
    }
    // Counting starts again at 0 for this page, which is what the tests' waitFor numbers refer to.
    host.clearRequests();
    host.on(kActionsDetailPath, {.body = actionsDetailReply(record)});
    detail = new SupplyDetailViewController;
    detail->setSupplyDic(supplytest::post(7).toVariantMap());
    hubNav->pushViewController(detail, false);
    detail->loadViewIfNeeded();
    settle();
    ASSERT_TRUE(waitFor(kActionsDetailPath, 1));
    // A record opened through this helper must have exactly three comments. Other lengths have to
    // be brought in later, as the reply test does.
    ASSERT_EQ(detail->PLMutableArr().size(), 3);
  }
  // Ids are read as texts, since the record holds numbers while the expected lists are strings.
  QStringList commentIds() const {
    QStringList out;
    for (const QVariant &c : detail->PLMutableArr()) out << Value::str(c.toMap().value("ID"));
    return out;
  }
  QStringList likerIds() const {
    QStringList out;
    for (const QVariant &c : detail->giveYesArray()) out << Value::str(c.toMap().value("CRUID"));
    return out;
  }
  // The text is set after the focus change has run its course, so that cannot overwrite it. The
  // click goes to the real button, so nothing is sent while the button is disabled.
  void typeAndSend(const QString &text) {
    QTextEdit *input = detail->chatView()->PLTF();
    input->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    input->setPlainText(text);
    QTest::mouseClick(detail->chatView()->sendBtn(), Qt::LeftButton);
  }

  // Null means that no page is open yet, and openLoaded then has nothing to pop.
  SupplyDetailViewController *detail = nullptr;
};

TEST_F(SupplyDetailActionsTest, LikeAndDislikeSendTheirCodesAndUpdateCountsFlagsAndLikers) {
  struct Case {
    const char *name;
    bool liked, disliked;
    int tap;
    QStringList codes;
    QString hint;
    QVariantList counts;  // likes, dislikes, comments
    QVariantList flags;   // liked, disliked, favourite
    QStringList likers;
  };
  // Like and dislike exclude each other, so switching sends two codes. For a liked post the counts
  // start at 2, 1, 3. The dislike sends 1 and the follow-up 6 takes the like back, which leaves 1,
  // 2, 3 and the viewer gone from the likers.
  const Case cases[] = {
      {"like", false, false, 0, {"5"}, "点赞成功", {2, 1, 3}, {1, 0, 0}, {"100231", "10025839"}},
      {"dislike", false, false, 1, {"1"}, "踩成功", {1, 2, 3}, {0, 1, 0}, {"10025839"}},
      {"undo like", true, false, 0, {"6"}, "取消赞成功", {1, 1, 3}, {0, 0, 0}, {"10025839"}},
      {"dislike a liked post", true, false, 1, {"1", "6"}, "踩成功", {1, 2, 3}, {0, 1, 0}, {"10025839"}},
      {"like a disliked post", false, true, 0, {"5", "2"}, "点赞成功", {2, 1, 3}, {1, 0, 0}, {"100231", "10025839"}},
      {"undo dislike", false, true, 1, {"2"}, "取消踩成功", {1, 1, 3}, {0, 0, 0}, {"10025839"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    openLoaded(actionsRecord(c.liked, c.disliked));
    host.on(kActionsActionPath, {.body = actionsOk()});
    // A half-typed comment goes with a successful like or dislike.
    detail->chatView()->PLTF()->setFocus(Qt::OtherFocusReason);
    detail->chatView()->PLTF()->setPlainText("半句");
    detail->actionButtonPressedWithTag(c.tap);
    ASSERT_TRUE(waitFor(kActionsActionPath, int(c.codes.size())));
    // Both go out at once, so the host may take the follow-up first.
    QStringList codes = codesSent(), expected = c.codes;
    codes.sort();
    expected.sort();
    EXPECT_EQ(codes, expected);
    for (const TestHost::Request &r : requestsTo(kActionsActionPath)) {
      const QString code = r.form("_requestType");
      EXPECT_EQ(r.formFields.size(), 11);
      EXPECT_EQ(r.form("CRUID"), "100231");
      EXPECT_EQ(r.form("sdID"), "7");
      EXPECT_EQ(r.form("Name"), "张伟");
      // sState tells setting from undoing: codes 5 and 1 set a flag and carry 1, codes 6 and 2
      // undo it and carry 0.
      EXPECT_EQ(r.form("sState"), (code == "5" || code == "1") ? "1" : "0") << code.toStdString();
    }
    EXPECT_EQ(detail->actionMutableArr(), c.counts);
    EXPECT_EQ(detail->actionStatusArr(), c.flags);
    EXPECT_EQ(likerIds(), c.likers);
    EXPECT_EQ(hints(), QStringList{c.hint}) << "the follow-up request shows nothing";
    // Only the disappearance of the half sentence is required, not what the field holds instead.
    EXPECT_NE(detail->chatView()->PLTF()->toPlainText(), "半句");
    EXPECT_FALSE(detail->chatView()->PLTF()->hasFocus());
    // The likers' section has a second row as long as someone likes the post. 10025839 stays in
    // each case, so two rows are expected throughout.
    EXPECT_EQ(detail->supplyDetailTabel()->numberOfRowsInSection(2), c.likers.isEmpty() ? 1 : 2);
  }
}

TEST_F(SupplyDetailActionsTest, FavouriteFlipsItsFlagOnlyAndAQuickSecondTapSendsNothing) {
  openLoaded(actionsRecord(false, false, false));
  // Holding the reply keeps the first request out for as long as the second taps need.
  host.on(kActionsActionPath, {.body = actionsOk(), .hold = true});
  detail->collectBtnPressedWithID("7");
  ASSERT_TRUE(TestSupport::waitUntil([&] { return codesSent().size() == 1; }));
  // While the first is out, second taps of any flag action send nothing.
  detail->collectBtnPressedWithID("7");
  detail->actionButtonPressedWithTag(0);
  detail->actionButtonPressedWithTag(1);
  // That nothing is sent can't be waited for, so the test gives a stray request 50 ms to show up.
  TestSupport::pauseThenCheckNothing(50);
  EXPECT_EQ(codesSent(), QStringList{"7"});
  EXPECT_EQ(detail->flagRequestsOut(), 1);
  // The script is changed before the release, so later requests are answered at once instead of
  // being held too.
  host.on(kActionsActionPath, {.body = actionsOk()});
  host.release();
  ASSERT_TRUE(waitFor(kActionsActionPath, 1));
  EXPECT_EQ(detail->actionStatusArr(), (QVariantList{0, 0, 1}));
  // A favourite has no count of its own, so likes, dislikes and comments stay as they were.
  EXPECT_EQ(detail->actionMutableArr(), (QVariantList{1, 1, 3}));
  EXPECT_EQ(hints(), QStringList{"收藏成功"});
  auto *header = qobject_cast<SupplyHeaderCell *>(detail->supplyDetailTabel()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(header, nullptr);
  // The header cell keeps its own copy of the flags for its buttons, so the page's list alone
  // would not prove that the row was updated.
  EXPECT_EQ(Value::intValue(header->actionStatusArr().value(2)), 1);

  // Answered: the next tap goes out, and undoes the favourite.
  detail->collectBtnPressedWithID("7");
  ASSERT_TRUE(waitFor(kActionsActionPath, 2));
  EXPECT_EQ(codesSent(), (QStringList{"7", "8"}));
  EXPECT_EQ(requestsTo(kActionsActionPath).value(1).form("sState"), "0");
  EXPECT_EQ(detail->actionStatusArr(), (QVariantList{0, 0, 0}));

  // A like and its follow-up both count as out until both are answered.
  openLoaded(actionsRecord(false, true));
  // Liking a disliked post sends 5 and 2. With both held, the block has to last for two requests.
  host.on(kActionsActionPath, {.body = actionsOk(), .hold = true});
  detail->actionButtonPressedWithTag(0);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return codesSent().size() == 2; }));
  detail->actionButtonPressedWithTag(0);
  TestSupport::pauseThenCheckNothing(50);
  EXPECT_EQ(codesSent().size(), 2);
  host.on(kActionsActionPath, {.body = actionsOk()});
  host.release();
  // The counter has to come back to 0 after both answers. If it stuck above that, the page would
  // take no further flag taps.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return detail->flagRequestsOut() == 0; }));
  EXPECT_EQ(detail->actionStatusArr(), (QVariantList{1, 0, 0}));
}

TEST_F(SupplyDetailActionsTest, ACommentGoesAtTheEndWithTheTagAsItsId) {
  openLoaded(actionsRecord(false, false));
  // The Tag of 88 must become the new row's ID, because a later delete or reply names the comment
  // by that id.
  host.on(kActionsActionPath, {.body = actionsOk(88), .hold = true});
  typeAndSend("还有货吗");
  ASSERT_TRUE(TestSupport::waitUntil([&] { return codesSent().size() == 1; }));
  EXPECT_FALSE(detail->chatView()->sendBtn()->isEnabled()) << "send waits for the reply";
  const TestHost::Request r = requestsTo(kActionsActionPath).value(0);
  // The map below names all 11 fields. Those that do not apply to a plain comment go out empty
  // instead of being left out.
  EXPECT_EQ(r.formFields.size(), 11);
  const QVariantMap expected{{"CRUID", "100231"}, {"sdID", "7"}, {"DiscussContent", "还有货吗"},
                             {"DiscussType", "1"}, {"Name", "张伟"}, {"bDespiseCRUID", ""},
                             {"b_DiscussCRUID", ""}, {"b_DiscussName", ""}, {"psdsrID", ""},
                             {"_requestType", "3"}, {"sState", "1"}};
  for (auto it = expected.begin(); it != expected.end(); ++it)
    EXPECT_EQ(r.form(it.key()), it.value().toString()) << it.key().toStdString();
  host.on(kActionsActionPath, {.body = actionsOk(88)});
  host.release();
  ASSERT_TRUE(waitFor(kActionsActionPath, 1));
  EXPECT_TRUE(detail->chatView()->sendBtn()->isEnabled());
  // The scripted record still has three comments, so the fourth can only come from the page adding
  // the row itself.
  EXPECT_EQ(commentIds(), (QStringList{"1", "2", "3", "88"}));
  const QVariantMap added = detail->PLMutableArr().last().toMap();
  EXPECT_EQ(added.value("discussContent"), "还有货吗");
  EXPECT_EQ(added.value("DiscussCRUID"), "100231");
  EXPECT_EQ(added.value("DiscussCRUName"), "张伟");
  EXPECT_EQ(added.value("byDiscussCRUID"), "");
  // The comment count rises from 3 to 4 along with the list.
  EXPECT_EQ(detail->actionMutableArr().value(2), 4);
  EXPECT_EQ(hints(), QStringList{"评论成功"});
  EXPECT_EQ(detail->supplyDetailTabel()->numberOfRowsInSection(3), 4);
}

TEST_F(SupplyDetailActionsTest, AReplyGoesUnderItsCommentAlsoAfterAReload) {
  struct Case {
    const char *name;
    QJsonArray reloaded;  // the comments after a reload while the reply is out; empty: no reload
    QStringList ids;
  };
  // The reply's place is found by the id of the answered comment, not by the row that was tapped.
  // In the second case comment 1 has moved from row 0 to row 3, so 99 lands at row 4. In the third
  // the comment is gone and the reply goes to the end.
  const Case cases[] = {
      {"no reload", {}, {"1", "99", "2", "3"}},
      {"comments moved", QJsonArray{actionsComment(5, "100275", "陈静"), actionsComment(2, "100231", "张伟"),
                                    actionsComment(3, "0100231", "赵六"), actionsComment(1, "10025839", "王芳")},
       {"5", "2", "3", "1", "99"}},
      {"answered comment gone", QJsonArray{actionsComment(2, "100231", "张伟")}, {"2", "99"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    openLoaded(actionsRecord(false, false));
    // A tap on 王芳's comment answers it.
    detail->didSelectRowAtIndexPath(detail->supplyDetailTabel(), {3, 0});
    ASSERT_EQ(detail->sendType(), 1);
    // The reply stays out until the comments have been exchanged under it, which is the order the
    // reloaded cases need.
    host.on(kActionsActionPath, {.body = actionsOk(99), .hold = true});
    typeAndSend("可以面谈");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return codesSent().size() == 1; }));
    const TestHost::Request r = requestsTo(kActionsActionPath).value(0);
    // Two fields more than a plain comment: DiscussCRUID and DiscussCRUName, the writer's own id
    // and name.
    EXPECT_EQ(r.formFields.size(), 13);
    EXPECT_EQ(r.form("DiscussType"), "2");
    // The id of the answered comment, 1, which was in row 0 when it was tapped.
    EXPECT_EQ(r.form("psdsrID"), "1");
    EXPECT_EQ(r.form("b_DiscussCRUID"), "10025839");
    EXPECT_EQ(r.form("b_DiscussName"), "王芳");
    EXPECT_EQ(r.form("DiscussCRUID"), "100231");
    EXPECT_EQ(r.form("DiscussCRUName"), "张伟");
    EXPECT_EQ(detail->sendType(), 0) << "every send returns to commenting the post";
    EXPECT_EQ(detail->chatView()->placeHolder(), "回复楼主");
    if (!c.reloaded.isEmpty()) {
      // A pull-down's reply lands while the reply is out (the host answers
      // one request at a time, so it is handed to the page directly).
      QJsonObject record = actionsRecord(false, false);
      record.insert("DiscussList", c.reloaded);
      detail->handleDetailReply(QJsonObject{{"Result", 1}, {"Message", ""}, {"Data", record}}.toVariantMap());
      ASSERT_EQ(detail->PLMutableArr().size(), c.reloaded.size());
    }
    host.on(kActionsActionPath, {.body = actionsOk(99)});
    host.release();
    ASSERT_TRUE(waitFor(kActionsActionPath, 1));
    EXPECT_EQ(commentIds(), c.ids);
    const int at = int(c.ids.indexOf("99"));
    const QVariantMap reply = detail->PLMutableArr().value(at).toMap();
    EXPECT_EQ(reply.value("byDiscussCRUName"), "王芳");
    EXPECT_EQ(reply.value("byDiscussCRUID"), "10025839");
    EXPECT_EQ(reply.value("discussContent"), "可以面谈");
    // The count follows the reloaded list plus the reply, not the number from before: with one
    // comment left it becomes 2.
    EXPECT_EQ(detail->actionMutableArr().value(2), int(c.ids.size()));
    // The table may have no cell for a row that is off screen, so the cell is checked only when
    // there is one.
    auto *cell = qobject_cast<SupplyCommentCell *>(detail->supplyDetailTabel()->cellForRowAtIndexPath({3, at}));
    if (cell) EXPECT_EQ(cell->PLDic().value("ID"), "99");
  }
}

TEST_F(SupplyDetailActionsTest, ATapOnTheTextOfAnotherMembersCommentAnswersIt) {
  // Opened from the home, as its post window's "更多>>" does.
  host.on(kActionsDetailPath, {.body = supplytest::page(7, 1)});
  // The home fetches its posts from the same path as the post page. Its request is waited for and
  // cleared before the record is scripted, so the next wait counts the post page's request alone.
  openHome();
  ASSERT_TRUE(waitFor(kActionsDetailPath, 1));
  host.clearRequests();
  host.on(kActionsDetailPath, {.body = actionsDetailReply(actionsRecord(false, false))});
  home->showDetailWithData(supplytest::post(7).toVariantMap());
  // The home made this page, not openLoaded, so the fixture's pointer is set by hand for the
  // helpers that read it.
  detail = qobject_cast<SupplyDetailViewController *>(hubNav->topViewController());
  ASSERT_NE(detail, nullptr);
  ASSERT_TRUE(waitFor(kActionsDetailPath, 1));
  ASSERT_EQ(detail->PLMutableArr().size(), 3);
  ui::TableView *table = detail->supplyDetailTabel();
  struct Case {
    int row;
    QString hint;  // the bar's hint after the tap
    int sendType;
  };
  const Case cases[] = {{0, "回复王芳", 1}, {1, "回复楼主", 0} /* the viewer's own */, {2, "回复赵六", 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.row);
    // Any scroll returns to commenting the post, so the row is shown first.
    table->scrollToRowAtIndexPath({3, c.row}, ui::TableView::ScrollPosition::None);
    settle();
    ASSERT_EQ(detail->sendType(), 0);
    auto *cell = qobject_cast<SupplyCommentCell *>(table->cellForRowAtIndexPath({3, c.row}));
    ASSERT_NE(cell, nullptr);
    QLabel *label = cell->PLLabel();
    // On the characters of the comment, not on the row's edge.
    const QFontMetrics metrics(label->font());
    const int textWidth = metrics.horizontalAdvance(SupplyCommentCell::textForComment(cell->PLDic()));
    // Half the text's width and half a line down hits the characters of the first line. A text 80
    // wide in a label 200 wide gives x = 40. If the text is wider than the label, the label's
    // width is halved instead.
    const QPoint onText(qMin(textWidth, label->width()) / 2, metrics.height() / 2);
    // With no child at the point and the label on top there, the click sent straight to the label
    // takes the way a real tap would.
    ASSERT_EQ(label->childAt(onText), nullptr);
    ASSERT_EQ(QApplication::widgetAt(label->mapToGlobal(onText)), label) << "the label is what a finger meets";
    QTest::mouseClick(label, Qt::LeftButton, {}, onText);
    settle();
    EXPECT_EQ(detail->sendType(), c.sendType);
    EXPECT_EQ(detail->chatView()->placeHolder(), c.hint);
    EXPECT_EQ(detail->chatView()->PLTF()->hasFocus(), c.sendType == 1) << "the reply bar comes up";
    // Puts the page back to commenting the post, which the check of sendType at the start of the
    // next round relies on.
    detail->scrollViewDidScroll(table);
  }
}

TEST_F(SupplyDetailActionsTest, AReplyToACommenterWithoutANameNeverSaysNull) {
  // The host's record may carry JSON null for a commenter's name and id.
  QJsonObject record = actionsRecord(false, false);
  // The helper can only write texts, so name and id are overwritten with JSON null afterwards.
  QJsonObject nameless = actionsComment(1, "10025839", QString());
  nameless.insert("DiscussCRUName", QJsonValue::Null);
  nameless.insert("DiscussCRUID", QJsonValue::Null);
  record.insert("DiscussList",
                QJsonArray{nameless, actionsComment(2, "100231", "张伟"), actionsComment(3, "0100231", "赵六")});
  openLoaded(record);
  detail->didSelectRowAtIndexPath(detail->supplyDetailTabel(), {3, 0});
  ASSERT_EQ(detail->sendType(), 1);
  // With no name the hint ends after 回复, where a careless conversion would add the word null.
  EXPECT_EQ(detail->chatView()->placeHolder(), "回复");
  host.on(kActionsActionPath, {.body = actionsOk(99)});
  typeAndSend("在吗");
  ASSERT_TRUE(waitFor(kActionsActionPath, 1));
  const TestHost::Request r = requestsTo(kActionsActionPath).value(0);
  // Null name and id go out as empty texts. The comment's own id in psdsrID still says which
  // comment is answered.
  EXPECT_EQ(r.form("b_DiscussName"), "");
  EXPECT_EQ(r.form("b_DiscussCRUID"), "");
  EXPECT_EQ(r.form("psdsrID"), "1");
}

TEST_F(SupplyDetailActionsTest, OnlyOwnCommentsCanBeSwipedAwayAndTheDeleteRemovesThatRow) {
  openLoaded(actionsRecord(false, false));
  ui::TableView *table = detail->supplyDetailTabel();
  EXPECT_FALSE(detail->canEditRowAtIndexPath(table, {3, 0}));
  EXPECT_TRUE(detail->canEditRowAtIndexPath(table, {3, 1}));
  EXPECT_FALSE(detail->canEditRowAtIndexPath(table, {3, 2})) << "\"0100231\" is another member";
  // Section 3 holds the comments. A row of the likers' section can't be edited, whoever it shows.
  EXPECT_FALSE(detail->canEditRowAtIndexPath(table, {2, 0}));

  host.on(kActionsActionPath, {.body = actionsOk()});
  // The row is brought into view first, because the test needs its real cell to click the delete
  // button in it.
  table->scrollToRowAtIndexPath({3, 1}, ui::TableView::ScrollPosition::None);
  table->showDeleteConfirmationForRowAtIndexPath({3, 1});
  ui::TableViewCell *cell = table->cellForRowAtIndexPath({3, 1});
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(cell->isShowingDeleteConfirmation());
  QWidget *button = cell->deleteConfirmationButton();
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  ASSERT_TRUE(waitFor(kActionsActionPath, 1));
  const TestHost::Request r = requestsTo(kActionsActionPath).value(0);
  EXPECT_EQ(r.formFields.size(), 11);
  EXPECT_EQ(r.form("_requestType"), "4");
  EXPECT_EQ(r.form("sState"), "0");
  // For a delete, sdID holds the comment's id, while for the other actions it is the post's id,
  // here 7.
  EXPECT_EQ(r.form("sdID"), "2") << "the comment's id";
  EXPECT_EQ(r.form("DiscussContent"), "");
  EXPECT_EQ(r.form("DiscussType"), "");
  // Comment 2 is taken out from the middle, and the rows after it move up by one.
  EXPECT_EQ(commentIds(), (QStringList{"1", "3"}));
  EXPECT_EQ(detail->actionMutableArr().value(2), 2);
  EXPECT_EQ(hints(), QStringList{"删除成功"});
  EXPECT_EQ(table->numberOfRowsInSection(3), 2);

  // Another member's comment is never sent for deletion.
  detail->commitEditingStyle(table, ui::TableViewCell::EditingStyle::Delete, {3, 1});
  TestSupport::pauseThenCheckNothing(50);
  EXPECT_EQ(codesSent().size(), 1);
}

// The post asked again (a pull-down) before the member favourites it or
// deletes his comment, and answered after the host answered that: the old
// record does not undo it; the post is asked again and shows as the host has it.
TEST_F(SupplyDetailActionsTest, ARecordAskedBeforeAnActionAndAnsweredAfterItIsAskedAgain) {
  struct Case {
    const char *name;
    // act starts the change, done tells whether the page shows it, and after is the record the
    // host would then give. done is asked twice, once after the action and once after the reload.
    std::function<void(SupplyDetailViewController *)> act;
    std::function<bool(SupplyDetailViewController *)> done;
    QJsonObject after;
  };
  QJsonObject collected = actionsRecord(false, false, true);
  QJsonObject withoutOwnComment = actionsRecord(false, false);
  withoutOwnComment.insert("DiscussList", QJsonArray{actionsComment(1, "10025839", "王芳"),
                                                     actionsComment(3, "0100231", "赵六")});
  const Case cases[] = {
      {"favourite", [](SupplyDetailViewController *d) { d->collectBtnPressedWithID("7"); },
       [](SupplyDetailViewController *d) { return d->actionStatusArr() == QVariantList({0, 0, 1}); }, collected},
      {"own comment deleted",
       [](SupplyDetailViewController *d) {
         d->commitEditingStyle(d->supplyDetailTabel(), ui::TableViewCell::EditingStyle::Delete, {3, 1});
       },
       [](SupplyDetailViewController *d) { return d->PLMutableArr().size() == 2; }, withoutOwnComment},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    openLoaded(actionsRecord(false, false));
    host.on(kActionsActionPath, {.body = actionsOk()});
    // The pull-down gets the old record, held back, and the request after it gets the new one.
    // With the request from opening the page that makes the three waited for below.
    host.onSequence(kActionsDetailPath, {{.body = actionsDetailReply(actionsRecord(false, false)), .hold = true},
                                         {.body = actionsDetailReply(c.after)}});
    PullRefresh::of(detail->supplyDetailTabel())->beginPullDown();
    // The pull-down must have reached the host before the action starts, or its record would not
    // be older than the action.
    ASSERT_TRUE(host.waitForHeld(1));
    c.act(detail);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return c.done(detail); })) << "the action answered";
    host.release();
    ASSERT_TRUE(waitFor(kActionsDetailPath, 3)) << "the post asked again";
    // Had the old record been taken over, the favourite would be 0 again or the deleted comment
    // back in the list.
    EXPECT_TRUE(c.done(detail));
    // The favourite case keeps three comments, the delete case ends with two.
    EXPECT_EQ(detail->actionMutableArr().value(2), c.after.value("DiscussList").toArray().size());
  }
}

TEST_F(SupplyDetailActionsTest, RefusedTextsSendNothingAndAFailureReenablesSendOnly) {
  openLoaded(actionsRecord(false, false));
  detail->didSelectRowAtIndexPath(detail->supplyDetailTabel(), {3, 0});
  ASSERT_EQ(detail->sendType(), 1);
  // With the keyboard up the hint stands above it; a desktop's keyboard has no height.
  detail->chatView()->PLTF()->setFocus(Qt::OtherFocusReason);
  QCoreApplication::processEvents();
  ASSERT_TRUE(ui::Keyboard::isVisible());
  ASSERT_EQ(detail->keyboardHeight(), 0);
  detail->sendBtnPressedWithString(QString());
  const QList<ui::OverlayHud *> huds = ui::OverlayHud::hudsIn(window.get());
  ASSERT_EQ(huds.size(), 1);
  EXPECT_EQ(huds[0]->caption(), "说点什么吧!!!");
  EXPECT_FLOAT_EQ(huds[0]->verticalOffset(), float(ui::Screen::scaled(200.0)));
  // 回复楼主 is the hint the field itself shows. It and 评论楼主 are refused like an empty text. Each
  // refusal also ends the reply, so the comment has to be tapped anew in each round.
  for (const QString &text : {QString(), QStringLiteral("回复楼主"), QStringLiteral("评论楼主")}) {
    detail->didSelectRowAtIndexPath(detail->supplyDetailTabel(), {3, 0});
    ASSERT_EQ(detail->sendType(), 1);
    detail->sendBtnPressedWithString(text);
    EXPECT_EQ(detail->sendType(), 0);
    EXPECT_EQ(detail->chatView()->placeHolder(), "回复楼主");
  }
  settle();
  EXPECT_TRUE(hints().contains("说点什么吧!!!"));
  EXPECT_TRUE(codesSent().isEmpty());
  EXPECT_TRUE(detail->chatView()->sendBtn()->isEnabled());

  struct Failure {
    const char *name;
    TestHost::Reply reply;
  };
  // A refusal by the host, a result of -44 and an HTTP 500 without JSON. All three must leave
  // comments, counts, flags and likers as they were.
  const Failure failures[] = {
      {"refused", {.body = actionsEnvelope({{"Result", 0}, {"Message", "评论失败"}, {"Data", ""}})}},
      {"result -44", {.body = actionsEnvelope({{"Result", -44}, {"Message", "登录已失效"}, {"Data", ""}})}},
      {"transport", {.status = 500, .body = "boom"}},
  };
  int sent = 0;
  for (const Failure &f : failures) {
    SCOPED_TRACE(f.name);
    host.on(kActionsActionPath, f.reply);
    typeAndSend("还有货吗");
    // The like goes out although the comment may still be unanswered, because only flag actions
    // block one another. Each round therefore adds two requests, and the waits are for 2, 4 and 6.
    detail->actionButtonPressedWithTag(0);
    sent += 2;
    ASSERT_TRUE(waitFor(kActionsActionPath, sent));
    EXPECT_TRUE(detail->chatView()->sendBtn()->isEnabled());
    EXPECT_EQ(commentIds(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(detail->actionMutableArr(), (QVariantList{1, 1, 3}));
    EXPECT_EQ(detail->actionStatusArr(), (QVariantList{0, 0, 0}));
    EXPECT_EQ(likerIds(), QStringList{"10025839"});
    EXPECT_EQ(detail->flagRequestsOut(), 0) << "a failed tap does not block the next";
  }
  EXPECT_FALSE(hints().contains("评论失败")) << "the reply's message is not shown";
}

TEST_F(SupplyDetailActionsTest, TheReportItemSendsTheRowUnchanged) {
  openLoaded(actionsRecord(false, false));
  // The answer is held so that the picker can be seen to close without waiting for it.
  host.on(kActionsReportPath, {.body = actionsEnvelope({{"Result", 1}, {"Message", ""}, {"Data", ""}}), .hold = true});
  ui::BarButtonItem *item = detail->navigationItem()->rightBarButtonItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->title(), "举报");
  // The field gets the focus first, so the check after the tap proves that opening the picker
  // takes it away.
  detail->chatView()->PLTF()->setFocus(Qt::OtherFocusReason);
  item->trigger();
  settle();
  EXPECT_FALSE(detail->chatView()->PLTF()->hasFocus());
  ActionWindow *picker = detail->reportWindow();
  EXPECT_TRUE(picker->isVisible());
  EXPECT_EQ(picker->titleString(), "请选择举报类型");
  picker->okButtonPressedWithSelectedRow(1);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo(kActionsReportPath).size() == 1; }));
  // The picker slides away before the answer comes (here without an app
  // delegate, a hint goes to the key window).
  settle();
  EXPECT_FALSE(picker->isVisible());
  // From here on replies are no longer held, and the release lets the waiting one go.
  host.on(kActionsReportPath, {.body = actionsEnvelope({{"Result", 1}, {"Message", ""}, {"Data", ""}})});
  host.release();
  ASSERT_TRUE(TestSupport::waitUntil([] { return networkIdle(); }));
  QCoreApplication::processEvents();
  const TestHost::Request r = requestsTo(kActionsReportPath).value(0);
  EXPECT_EQ(r.form("type"), "1") << "色情暴力 is row 1, sent as it is";
  EXPECT_EQ(r.form("content"), "");
  EXPECT_EQ(r.form("cruid"), "100231");
  EXPECT_EQ(r.form("ztType"), "2");
  EXPECT_EQ(r.form("ztID"), "7");
  EXPECT_TRUE(TestSupport::waitUntil([&] { return hints().contains("举报成功，等待审核"); })) << hints().join(",").toStdString();
}

TEST_F(SupplyDetailActionsTest, CallAndSmsAskFirstAndChatRefusesOneself) {
  openLoaded(actionsRecord(false, false));
  struct Case {
    bool sms;
    QString phone, message, button;
    QStringList opened;
  };
  // The alert shows the phone as it was given. Only 好的 opens an address, and 不 opens none. The
  // last number, with a space and a semicolon, is shown in full, yet nothing is opened for it even
  // after 好的.
  const Case cases[] = {
      {false, "13912345672", "确定拨打 13912345672", "好的", {"tel:13912345672"}},
      {false, "13912345672", "确定拨打 13912345672", "不", {}},
      {true, "13912345672", "确定发送短信到 13912345672", "好的", {"sms:13912345672"}},
      {true, "139 1234;5672", "确定发送短信到 139 1234;5672", "好的", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message.toStdString() + " " + c.button.toStdString());
    // The recorded addresses add up over a test, so each round starts with an empty list.
    AddressOpener::clearRequested();
    if (c.sms) detail->makeMessageBtnPressedWithPhone(c.phone);
    else detail->makePhoneBtnPressedWithPhone(c.phone);
    settle();
    const QList<ui::AlertController *> alerts = ui::AlertController::visibleAlertControllers();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->title(), "温馨提示");
    EXPECT_EQ(alerts[0]->message(), c.message);
    ASSERT_TRUE(alerts[0]->tapButton(c.button));
    settle();
    QStringList opened;
    for (const QUrl &u : AddressOpener::requested()) opened << u.toString();
    EXPECT_EQ(opened, c.opened);
  }

  // The top page is remembered so that the refused chat can be shown to have pushed nothing.
  ui::ViewController *top = hubNav->topViewController();
  detail->chatBtnPressedWithCruid("100231", "张伟");
  settle();
  EXPECT_EQ(hubNav->topViewController(), top);
  EXPECT_TRUE(hints().contains("亲，不要和自己聊天哦"));

  detail->chatBtnPressedWithCruid("1002417", "李娜");
  settle();
  auto *chat = qobject_cast<ChatViewController *>(hubNav->topViewController());
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->chatter(), "1002417");
  EXPECT_EQ(chat->conversationType(), 0);
  // Here the chat is opened with an id and a name only, so it carries no post. From the pushed
  // list in PushToMeTest.cpp its info holds the post.
  EXPECT_TRUE(chat->info().isEmpty());
  EXPECT_EQ(chat->title(), "李娜");
  hubNav->popViewController(false);
  settle();
}

}  // namespace
