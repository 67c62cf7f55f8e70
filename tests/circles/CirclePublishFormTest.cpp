// The circle publish form and its rows: the title and text rows' cuts and
// hand-over, the check table of both modes, what a post and a notice send and
// how their replies end, the announcement in the circle's group chat, the
// position report, picking pictures and locating.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "CirclesFixture.h"
#include "ImChatListener.h"
#include "ImClient.h"
#include "LocationGeocoder.h"
#include "LocationManager.h"
#include "LocationReporter.h"
#include "MediaInfo.h"
#include "NSStringNow.h"
#include "SendShuoShuoCell.h"
#include "SendShuoShuoContentCell.h"
#include "SendShuoShuoLocationCell.h"
#include "SendShuoShuoScrollCell.h"
#include "SendShuoShuoTitleCellTableViewCell.h"
#include "SendShuoShuoViewController.h"
#include "ShowShowShow.h"
#include "Value.h"

using namespace circlestest;

// A namespace of its own: the test programs are built in unity batches.
namespace circle_publish_form_test {
// The three host paths the form can reach: a post, a notice, and the position report that follows
// an accepted post.
const QString kFormPostPath = QStringLiteral("/API/AddSincerityring1");
const QString kFormNoticePath = QStringLiteral("/API/MyCircleNoticeAdd");
const QString kFormReportPath = QStringLiteral("/API/RefrshUserPoint");
// This emoji lies outside the basic plane, so a QString holds it as a surrogate pair, two QChars.
// That lets a length limit fall between its halves, which is what the cut tests need.
const QString kFormEmoji = QStringLiteral("\U0001F600");

// A picture of one flat colour. Two calls with the same colour give equal images, so the tests can
// compare picture lists with == and build the expected image string again from the colours alone.
QImage formColour(QColor c, QSize size = {8, 6}) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

// The messages the app's chat service was asked to send.
struct FormSentLog : ImChatListener {
  // Grows in the order the chat service reports messages, until a test clears it.
  ImMessageList sent;
  // The error argument is ignored, so a message reported with an error is logged as well; an empty
  // log means that no send was reported at all.
  void onMessageSent(const ImMessagePtr &m, const ImError &) override { sent << m; }
};

// Drives the form through its own rows. The usual order is openForm(), fill(), pick(), publish(),
// since the form only takes the texts once their rows lose the focus, and the pictures once the
// viewer is confirmed.
class CirclePublishFormTest : public CirclesFixture {
 protected:
  void SetUp() override {
    CirclesFixture::SetUp();
    // These values come back in the requests: cruID as "fbz_ID" and "PublisherCRUID", sName as
    // "fbz_Name" and "PublisherName", sCode as "PublisherCode".
    SessionStore::setUserInfoRecord({{"cruID", kMe}, {"sName", QStringLiteral("张伟")}, {"sCode", "C100231"}});
    // Qt gives keyboard focus only within the active window, and fill() depends on the rows
    // gaining and losing it.
    window->activateWindow();
    // The client is shared by the whole process and the log belongs to this fixture, so TearDown
    // has to detach it before the fixture is destroyed.
    ImClient::shared().chatService().attachListener(&log);
    LocationManager::simulateDevice(true, LocationManager::AuthorizationStatus::AuthorizedWhenInUse);
    // An accepted post sets off a position report, so every test starts with an answer ready for
    // it.
    host.on(kFormReportPath, {.body = R"({"Result":1,"Data":"","Message":""})"});
  }
  void TearDown() override {
    ImClient::shared().chatService().detachListener(&log);
    // The simulated device is global state too; without this call it would carry over into later
    // tests.
    LocationManager::useDeviceSource();
    CirclesFixture::TearDown();
  }

  // A null groupId leaves setGroupId() uncalled, while an empty one is passed on as "". The
  // announcement test tells these two cases apart.
  SendShuoShuoViewController *openForm(int type, const QString &groupId = QStringLiteral("1445330000002")) {
    auto *form = new SendShuoShuoViewController;
    form->setType(type);
    // The tests find this circle again in the post as "yl2" 302 and "yl3", and in the announcement
    // as CircleID.
    form->setCircle({{"ID", 302}, {"qName", QStringLiteral("北京创业交流")}});
    if (!groupId.isNull()) form->setGroupId(groupId);
    return open(form);
  }
  // Brings the row on screen before asking for its cell. The cast gives null when the row holds
  // another kind of cell, so callers can also use it to check what a row is.
  template <typename Cell>
  Cell *cell(SendShuoShuoViewController *form, int section, int row) {
    ui::TableView *table = form->sendShuoShuoTable();
    table->scrollToRowAtIndexPath({section, row}, ui::TableView::ScrollPosition::None);
    return qobject_cast<Cell *>(table->cellForRowAtIndexPath({section, row}));
  }
  // Types into the title and the text and leaves them, as the member would.
  void fill(SendShuoShuoViewController *form, const QString &title, const QString &text) {
    auto *t = cell<SendShuoShuoTitleCellTableViewCell>(form, 0, 0);
    t->titleTF()->setFocus();
    t->titleTF()->setText(title);
    // The focus comes before the text because entering the row empties the hint it shows, and the
    // hint is ordinary editor content.
    auto *c = cell<SendShuoShuoContentCell>(form, 0, 1);
    c->contentTV()->setFocus();  // the title hands over as it loses the focus
    c->contentTV()->setPlainText(text);
    // Going back to the title ends the editing of the text row, and clearing the focus then ends
    // that of the title. After this the form holds both values.
    t->titleTF()->setFocus();
    t->titleTF()->clearFocus();
  }
  // Stands in for the picture chooser. The chosen pictures first go to a viewer, and the form
  // takes them only when that viewer is confirmed. The assertion leaves just this helper, not the
  // calling test.
  void pick(SendShuoShuoViewController *form, const QList<QImage> &pictures) {
    QVariantList infos;
    for (const QImage &img : pictures) infos << MediaInfo::infoForCameraImage(img);
    form->didFinishSelectedImages(infos);
    ASSERT_TRUE(form->viewer());
    form->viewer()->yesButtonPressed();
    settle();
  }
  // The send button sits in the last row of section 1: row 2 for a post, row 1 for a notice, which
  // has no location row.
  void publish(SendShuoShuoViewController *form) {
    cell<SendShuoShuoCell>(form, 1, form->type() == 1 ? 1 : 2)->sendButton()->click();
  }

  FormSentLog log;
};

// Works on a row without a form, so the end of editing is called directly instead of coming from a
// focus change.
TEST_F(CirclePublishFormTest, TheTitleRowCutsAtTwentyWithoutSplittingAPairAndHandsItOver) {
  struct Case {
    const char *name;
    QString typed;
    QString handed;
    bool hint;
  };
  // Lengths count QChars. Nineteen letters and the emoji make 21, and a cut at 20 would keep half
  // the pair, so the row has to fall back to 19.
  const QString twenty(20, QChar('a'));
  const Case cases[] = {
      {"twenty", twenty, twenty, false},
      {"twenty-one", twenty + "b", twenty, true},
      {"twenty-five", twenty + "bcdef", twenty, true},
      {"an emoji across the cut", QString(19, QChar('a')) + kFormEmoji, QString(19, QChar('a')), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SendShuoShuoTitleCellTableViewCell row;
    QStringList handed;
    row.setTitleStringBlock([&](const QString &t) { handed << t; });
    EXPECT_EQ(row.titleTF()->placeholderText(), QStringLiteral("请输入帖子标题(20字以内)"));
    row.titleTF()->setText(c.typed);
    row.textFieldDidEndEditing();
    // Comparing the whole list also shows that the block ran exactly once, with the text already
    // cut.
    EXPECT_EQ(handed, QStringList{c.handed});
    EXPECT_EQ(row.titleTF()->text(), c.handed);
    EXPECT_EQ(hints().contains(QStringLiteral("标题不能超过20字")), c.hint);
    // Lets the hint run out, so that the next case cannot pass on a hint left over from this one.
    clock->advance(3);
    settle();
  }
}

TEST_F(CirclePublishFormTest, TheTextRowKeepsItsHintCounterAndCut) {
  SendShuoShuoContentCell row;
  QStringList handed;
  row.setContentStringBlock([&](const QString &t) { handed << t; });
  QPlainTextEdit *tv = row.contentTV();
  // The hint is real text in the editor rather than a placeholder, so toPlainText() returns it and
  // only isShowingHint() tells it from the member's own words.
  EXPECT_EQ(tv->toPlainText(), QStringLiteral("说点什么吧..."));
  EXPECT_TRUE(row.isShowingHint());
  EXPECT_EQ(row.textSumLabel()->text(), QStringLiteral("当前0字，最多1500字"));

  // Entered and left without typing: the hint comes back, the form gets "".
  row.textViewDidBeginEditing();
  EXPECT_EQ(tv->toPlainText(), QString());
  row.textViewDidEndEditing();
  EXPECT_EQ(handed, QStringList{QString()});
  EXPECT_TRUE(row.isShowingHint());

  row.textViewDidBeginEditing();
  QTest::keyClicks(tv, "x");
  EXPECT_EQ(row.textSumLabel()->text(), QStringLiteral("当前1字，最多1500字"));

  // 1,600 characters pasted: cut to 1,500 with the hint.
  tv->selectAll();
  // The "x" is selected and therefore replaced, so the editor is given 1,600 characters, not
  // 1,601.
  tv->insertPlainText(QString(1600, QChar('y')));
  EXPECT_EQ(tv->toPlainText().size(), 1500);
  EXPECT_EQ(row.textSumLabel()->text(), QStringLiteral("当前1500字，最多1500字"));
  EXPECT_TRUE(hints().contains(QStringLiteral("最多1500字")));
  row.textViewDidEndEditing();
  EXPECT_EQ(handed.last(), QString(1500, QChar('y')));

  // An emoji across the cut goes whole.
  tv->setPlainText(QString(1499, QChar('z')) + kFormEmoji);
  // 1,499 letters and the pair make 1,501. Cutting at 1,500 would leave half an emoji, so the
  // count drops to 1,499.
  EXPECT_EQ(tv->toPlainText(), QString(1499, QChar('z')));

  tv->clear();
  EXPECT_EQ(row.textSumLabel()->text(), QStringLiteral("当前0字，最多1500字"));
  row.textViewDidEndEditing();
  EXPECT_EQ(handed.last(), QString());
  EXPECT_TRUE(row.isShowingHint());
  EXPECT_EQ(row.textSumLabel()->text(), QStringLiteral("当前0字，最多1500字")) << "the hint leaves the count";

  // The hint text typed by the member is his text, emptied on the next entry.
  row.textViewDidBeginEditing();
  tv->setPlainText(QStringLiteral("说点什么吧..."));
  row.textViewDidEndEditing();
  // What is handed over does not depend on comparing the text with the hint: the same words are
  // passed on when the member typed them.
  EXPECT_EQ(handed.last(), QStringLiteral("说点什么吧..."));
  row.textViewDidBeginEditing();
  EXPECT_EQ(tv->toPlainText(), QString());
}

TEST_F(CirclePublishFormTest, RowsAndHeightsOfBothModes) {
  SendShuoShuoLocationCell location;
  EXPECT_EQ(location.titleLabel()->text(), QStringLiteral("点击获取位置"));
  // A null title blanks the label instead of bringing back the prompt; the form relies on this
  // while it has no place to show.
  location.setTitleString(QString());
  EXPECT_EQ(location.titleLabel()->text(), QString());
  SendShuoShuoCell send;
  EXPECT_EQ(send.sendButton()->text(), QStringLiteral("立即发布"));

  SendShuoShuoViewController *post = openForm(0);
  EXPECT_EQ(post->title(), QStringLiteral("发布帖子"));
  EXPECT_EQ(post->sendShuoShuoTable()->numberOfRowsInSection(1), 3);
  EXPECT_TRUE(cell<SendShuoShuoLocationCell>(post, 1, 1));
  hubNav->popViewController(false);
  settle();
  SendShuoShuoViewController *notice = openForm(1);
  EXPECT_EQ(notice->title(), QStringLiteral("发布公告"));
  EXPECT_EQ(notice->sendShuoShuoTable()->numberOfRowsInSection(1), 2) << "no location row";
  EXPECT_TRUE(cell<SendShuoShuoCell>(notice, 1, 1));
}

// Each case fails at one expected check, and the cases with several faults show which check comes
// first.
TEST_F(CirclePublishFormTest, TheChecksRunInTheirOrderInBothModes) {
  struct Case {
    const char *name;
    QString title;
    QString text;
    bool picture;
    QString hint;
  };
  // A title of "   " is both blank and edged with blanks, yet gets the hint for a missing title,
  // so the emptiness check trims and runs before the edge check. The text " \n \n" shows the same
  // for the content.
  const Case cases[] = {
      {"no title", "", "正文", true, "请输入标题"},
      {"blanks are no title", "   ", "正文", true, "请输入标题"},
      {"blank before the title", " 标题", "正文", true, "标题首尾不能为空格"},
      {"blank after the title", "标题 ", "正文", true, "标题首尾不能为空格"},
      {"no text", "标题", "", true, "请输入内容"},
      {"blanks and line breaks are no text", "标题", " \n \n", true, "请输入内容"},
      {"blank before the text", "标题", " 正文", true, "文字内容首尾不能为空格"},
      {"blank after the text", "标题", "正文 ", true, "文字内容首尾不能为空格"},
      {"no title and no picture: the title first", "", "正文", false, "请输入标题"},
      {"no picture", "标题", "正文", false, "请至少选择一张图"},
  };
  // Both modes have to give the same hints, so the table runs twice, each time on a fresh form.
  for (int type : {0, 1}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (type ? " (notice)" : " (post)"));
      SendShuoShuoViewController *form = openForm(type);
      fill(form, c.title, c.text);
      if (c.picture) pick(form, {formColour(Qt::red)});
      publish(form);
      settle();
      // Equality with a one-item list means that the first failed check stops the rest; a second
      // hint would break it.
      EXPECT_EQ(hints(), QStringList{c.hint});
      clock->advance(3);
      hubNav->popViewController(false);
      settle();
    }
  }
  // Looks back over all the runs above: not one of them may have sent a request.
  EXPECT_TRUE(requestsTo(kFormPostPath).isEmpty());
  EXPECT_TRUE(requestsTo(kFormNoticePath).isEmpty());
}

TEST_F(CirclePublishFormTest, APostSendsItsParametersAnnouncesAndReportsOnAcceptance) {
  // Result 2 rather than 1 shows that acceptance is not tied to the value 1. The Tag is the new
  // post's id and returns below as TID.
  host.on(kFormPostPath, {.body = R"({"Result":2,"Tag":5001,"Message":""})"});
  // The device has a position, yet "Point" and "Addresss" are expected empty below: the form fills
  // in no place unless locating was started.
  LocationManager::simulatePosition(39.9087, 116.3975);
  SendShuoShuoViewController *form = openForm(0);
  // A title still being edited is cut and handed over when publish is tapped.
  auto *t = cell<SendShuoShuoTitleCellTableViewCell>(form, 0, 0);
  auto *c = cell<SendShuoShuoContentCell>(form, 0, 1);
  c->contentTV()->setFocus();
  c->contentTV()->setPlainText(QStringLiteral("正文"));
  // Taking the focus from the text row hands its text over. Unlike in fill(), no clearFocus()
  // follows for the title, so the cut from 25 to 20 characters is left to the form.
  t->titleTF()->setFocus();
  t->titleTF()->setText(QString(25, QChar('t')));
  pick(form, {formColour(Qt::red), formColour(Qt::blue)});
  publish(form);
  EXPECT_EQ(ui::StatusHud::statusText(), QStringLiteral("发表中..."));
  EXPECT_FALSE(form->view()->isEnabled()) << "no second publish while one runs";
  ASSERT_TRUE(waitFor(kFormPostPath, 1));
  EXPECT_TRUE(hints().contains(QStringLiteral("发布成功")));
  EXPECT_EQ(hubNav->viewControllers().size(), 1) << "the form pops itself";

  const TestHost::Request r = requestsTo(kFormPostPath)[0];
  const QList<QPair<QString, QString>> expected{
      {"fbz_ID", kMe}, {"fbz_Name", "张伟"}, {"Content", "正文"}, {"tType", "1"},
      {"Imgs", NSStringNow::imageStringFromImages({formColour(Qt::red), formColour(Qt::blue)})},
      {"Point", ""}, {"Addresss", ""}, {"qxState", "5"}, {"tx_CRUIDs", ""}, {"bf_CRUIDs", ""}, {"bzk_CRUIDs", ""},
      {"Title", QString(20, QChar('t'))}, {"yl2", "302"}, {"yl3", "北京创业交流"}, {"yl9", ""}, {"yl8", ""},
      {"yl0", ""}, {"yl1", "2"}};
  for (const auto &[name, value] : expected) {
    // Presence is checked apart from the value because many of these fields are expected empty and
    // must be sent all the same.
    EXPECT_TRUE(r.hasForm(name)) << name.toStdString();
    EXPECT_EQ(r.form(name), value) << name.toStdString();
  }
  // The 18 names are distinct and each was found, so an equal count rules out any further field.
  EXPECT_EQ(r.formFields.size(), expected.size());

  // The announcement may be reported after the form has gone, so the event loop is kept turning
  // until the log has it.
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    settle();
    return !log.sent.isEmpty();
  }));
  const ImMessagePtr m = log.sent.first();
  EXPECT_EQ(m->chatPeer(), "1445330000002");
  EXPECT_EQ(m->chatType(), ImChatType::GroupChat);
  // TID is expected as text although the reply held a number, while CircleID keeps the number
  // given to setCircle().
  EXPECT_EQ(m->customFields(), (QVariantMap{{"TID", "5001"}, {"CircleID", 302}}));
  ASSERT_TRUE(waitFor(kFormReportPath, 1));
  EXPECT_EQ(requestsTo(kFormReportPath)[0].form("sType"), "3");
}

TEST_F(CirclePublishFormTest, PostRepliesBelowOneAlertAndKeepTheForm) {
  struct Case {
    const char *name;
    TestHost::Reply reply;
  };
  // A refusal, a negative result without a message, a body that is not JSON and a server error all
  // have to end in the same fixed alert; the host's own "x" is not shown.
  const Case cases[] = {
      {"Result 0", {.body = R"({"Result":0,"Message":"x"})"}},
      {"Result -1", {.body = R"({"Result":-1})"}},
      {"no JSON", {.body = "oops", .contentType = "text/plain"}},
      {"no reply", {.status = 500, .body = ""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // waitFor() is asked for one request, which a request left from the previous case would
    // already satisfy.
    host.clearRequests();
    host.on(kFormPostPath, c.reply);
    SendShuoShuoViewController *form = openForm(0);
    fill(form, QStringLiteral("标题"), QStringLiteral("正文"));
    pick(form, {formColour(Qt::red)});
    publish(form);
    ASSERT_TRUE(waitFor(kFormPostPath, 1));
    EXPECT_EQ(ShownAlerts::messages(), QStringList{QStringLiteral("发布失败，请重试")});
    EXPECT_FALSE(ui::StatusHud::isVisible());
    EXPECT_TRUE(form->view()->isEnabled());
    EXPECT_EQ(hubNav->topViewController(), form);
    // The member can try again without entering anything anew: title and pictures are still in the
    // form.
    EXPECT_EQ(form->titleString(), QStringLiteral("标题"));
    EXPECT_EQ(form->imagesArr().size(), 1);
    ShownAlerts::dismissAll();
    clock->advance(3);
    hubNav->popViewController(false);
    settle();
  }
  settle();
  // The log is not cleared between the cases, so this covers all four refusals.
  EXPECT_TRUE(log.sent.isEmpty()) << "no announcement for a refused post";
  EXPECT_TRUE(requestsTo(kFormReportPath).isEmpty()) << "no report for a refused post";
}

TEST_F(CirclePublishFormTest, TheAnnouncementGoesOnlyWithAGroupIdAndCarriesTheTagAsItCame) {
  struct Case {
    const char *name;
    QString groupId;
    const char *reply;
    QString tid;  // null: no announcement
  };
  // A null tid expects silence. Without a Tag the announcement still goes out, with the text
  // "(null)" as its TID.
  const Case cases[] = {
      {"no group id", QString(), R"({"Result":1,"Tag":7})", QString()},
      {"an empty group id", QStringLiteral(""), R"({"Result":1,"Tag":7})", QString()},
      {"no Tag", QStringLiteral("1445330000002"), R"({"Result":1})", QStringLiteral("(null)")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so that the count of one below refers to this case alone.
    log.sent.clear();
    host.on(kFormPostPath, {.body = c.reply});
    SendShuoShuoViewController *form = openForm(0, c.groupId);
    fill(form, QStringLiteral("标题"), QStringLiteral("正文"));
    pick(form, {formColour(Qt::red)});
    publish(form);
    // The form pops itself only on acceptance, so a single controller left on the stack marks the
    // end of the publish.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
      settle();
      return hubNav->viewControllers().size() == 1;
    }));
    EXPECT_TRUE(hints().contains(QStringLiteral("发布成功")));
    // Absence can only be judged after a late message has had its chance to arrive, hence the
    // extra turns of the event loop.
    for (int i = 0; i < 5; ++i) settle();
    if (c.tid.isNull()) {
      EXPECT_TRUE(log.sent.isEmpty());
    } else {
      ASSERT_EQ(log.sent.size(), 1);
      EXPECT_EQ(log.sent[0]->customFields().value("TID"), c.tid);
      EXPECT_EQ(log.sent[0]->bodies().value(0).text, QStringLiteral("“我刚发布了帖子《标题》，点击查看帖子详情！”"));
    }
    clock->advance(3);
  }
}

TEST_F(CirclePublishFormTest, ANoticeSendsItsBlockAndFailsSilently) {
  // The first notice is refused and the second accepted, so a single form goes through both
  // endings.
  host.onSequence(kFormNoticePath, {{.body = R"({"Result":0})"}, {.body = R"({"Result":1})"}});
  auto *form = new SendShuoShuoViewController;
  form->setType(1);
  // A notice takes its circle from circleId, which is sent as "cID"; openForm() sets a circle
  // instead and is not used here.
  form->setCircleId(QStringLiteral("301"));
  QList<bool> told;
  form->setSendNoticeSuccessedBlock([&](bool ok) { told << ok; });
  open(form);
  fill(form, QStringLiteral("公告"), QStringLiteral("内容"));
  pick(form, {formColour(Qt::green)});
  publish(form);
  ASSERT_TRUE(waitFor(kFormNoticePath, 1));
  EXPECT_FALSE(ui::StatusHud::isVisible());
  EXPECT_TRUE(ShownAlerts::messages().isEmpty());
  EXPECT_TRUE(hints().isEmpty());
  // A refusal does not call the block with false; it does not call it at all.
  EXPECT_TRUE(told.isEmpty());
  EXPECT_EQ(hubNav->topViewController(), form);

  const TestHost::Request r = requestsTo(kFormNoticePath)[0];
  const QList<QPair<QString, QString>> expected{
      {"ID", "0"},     {"PublisherCode", "C100231"}, {"PublisherCRUID", kMe}, {"PublisherName", "张伟"},
      {"tType", "1"},  {"cID", "301"}, {"yl1", NSStringNow::imageStringFromImages({formColour(Qt::green)})},
      {"Title", "公告"}, {"Content", "内容"}};
  for (const auto &[name, value] : expected) EXPECT_EQ(r.form(name), value) << name.toStdString();

  // Published again without refilling, which works only if the form kept its contents and its
  // button still responds after the refusal.
  publish(form);
  ASSERT_TRUE(waitFor(kFormNoticePath, 2));
  // One entry after two attempts: the block runs for the accepted notice alone.
  EXPECT_EQ(told, QList<bool>{true});
  EXPECT_EQ(hubNav->viewControllers().size(), 1);
  settle();
  EXPECT_TRUE(log.sent.isEmpty()) << "a notice is not announced";
  EXPECT_TRUE(requestsTo(kFormReportPath).isEmpty()) << "nor reported";
}

TEST_F(CirclePublishFormTest, PickingReplacesKeepsOrDeletesAsTheViewerEnds) {
  SendShuoShuoViewController *form = openForm(0);
  pick(form, {formColour(Qt::red), formColour(Qt::green), formColour(Qt::blue)});
  EXPECT_EQ(form->imagesArr().size(), 3);
  pick(form, {formColour(Qt::yellow)});
  EXPECT_EQ(form->imagesArr(), QList<QImage>{formColour(Qt::yellow)}) << "a new pick replaces the earlier";
  // The strip in the form has to follow the replaced list, not just the form's own copy.
  auto *strip = cell<SendShuoShuoScrollCell>(form, 0, 2);
  EXPECT_EQ(strip->imgsArr().size(), 1);

  // Cancelling the viewer keeps what was there.
  form->didFinishSelectedImages({MediaInfo::infoForCameraImage(formColour(Qt::black))});
  ASSERT_TRUE(form->viewer());
  // The black picture was offered but not confirmed, so it must not reach imagesArr().
  form->viewer()->noButtonPressed();
  settle();
  EXPECT_EQ(form->imagesArr(), QList<QImage>{formColour(Qt::yellow)});
  EXPECT_FALSE(hubNav->isNavigationBarHidden());

  // Deleting one of four in the viewer opened from the strip keeps three in order.
  const QList<QImage> four{formColour(Qt::red), formColour(Qt::green), formColour(Qt::blue), formColour(Qt::cyan)};
  pick(form, four);
  // Opened from the strip, the viewer works on pictures the form already has and therefore allows
  // deleting.
  form->imgButtonPressedWithTag(1);
  ShowShowShow *viewer = form->viewer();
  ASSERT_TRUE(viewer);
  EXPECT_TRUE(viewer->shouldDeleteDelegate());
  EXPECT_TRUE(hubNav->isNavigationBarHidden());
  // Pages count from zero, so page 1 is the green picture, and red, blue and cyan have to remain.
  viewer->scrollToPage(1);
  viewer->deleteButtonPressed();
  clock->advance(1);
  settle();
  // The deletion reaches the form when the viewer is confirmed.
  viewer->yesButtonPressed();
  settle();
  EXPECT_EQ(form->imagesArr(), (QList<QImage>{four[0], four[2], four[3]}));
  EXPECT_FALSE(hubNav->isNavigationBarHidden());
}

TEST_F(CirclePublishFormTest, LocatingShowsThePlaceOrTheRetryText) {
  // Services off: the alert, nothing else.
  LocationManager::simulateDevice(false, LocationManager::AuthorizationStatus::NotDetermined);
  SendShuoShuoViewController *form = openForm(0);
  form->startLocating();
  EXPECT_EQ(ShownAlerts::messages(), QStringList{QStringLiteral("定位服务未打开，请前往设置-隐私-定位服务中打开")});
  // With the services off, locating stops before a location manager is made.
  EXPECT_FALSE(form->locationManager());
  ShownAlerts::dismissAll();

  LocationManager::simulateDevice(true, LocationManager::AuthorizationStatus::AuthorizedWhenInUse);
  // Starts locating and waits until the form has a geocoder that is idle, so the checks that
  // follow see the outcome and not a lookup under way.
  auto located = [&] {
    form->startLocating();
    EXPECT_TRUE(TestSupport::waitUntil([&] {
      settle();
      const LocationGeocoder *coder = form->findChild<LocationGeocoder *>();
      return coder && !coder->isGeocoding();
    }));
  };
  // A placemark without a district changes nothing: the row stays blank.
  form->geocoded({Placemark{"x", QStringLiteral("北京市"), QStringLiteral("北京市"), QString()}}, LocationGeocoder::kErrorNone);
  EXPECT_EQ(form->locationString(), QString());
  // The form shows its own empty string here, not the prompt a fresh location row starts with.
  EXPECT_EQ(cell<SendShuoShuoLocationCell>(form, 1, 1)->titleLabel()->text(), QString());
  EXPECT_EQ(form->postParameters().value("Addresss").toString(), QString());

  // A success: the three parts, shown and kept.
  LocationManager::simulatePosition(39.9087, 116.3975);
  located();
  // The place names come from the geocoder, so the test compares the parts with each other instead
  // of fixed names; an empty area would make that comparison say little.
  ASSERT_FALSE(form->area().isEmpty());
  EXPECT_EQ(form->locationString(), form->province() + form->city() + form->area());
  EXPECT_EQ(cell<SendShuoShuoLocationCell>(form, 1, 1)->titleLabel()->text(), form->locationString());
  // Copied now, because the failure below is checked against the parts of this success.
  const QString province = form->province(), city = form->city(), area = form->area();

  // Another placemark without a district keeps the earlier place.
  const QString place = form->locationString();
  form->geocoded({Placemark{"x", QStringLiteral("河北省"), QStringLiteral("保定市"), QString()}}, LocationGeocoder::kErrorNone);
  EXPECT_EQ(form->locationString(), place);

  // Then an error: the retry text; the parts of the success stay, "Addresss" goes empty.
  LocationManager::simulateNoFix();
  located();
  EXPECT_EQ(form->locationString(), QStringLiteral("定位失败,点击重试"));
  EXPECT_EQ(cell<SendShuoShuoLocationCell>(form, 1, 1)->titleLabel()->text(), QStringLiteral("定位失败,点击重试"));
  const QVariantMap parameters = form->postParameters();
  // The retry text is for display only and must not be sent as an address, while "yl0", "yl9" and
  // "yl8" still carry the last province, city and area found.
  EXPECT_EQ(parameters.value("Addresss").toString(), QString());
  EXPECT_EQ(parameters.value("yl0").toString(), province);
  EXPECT_EQ(parameters.value("yl9").toString(), city);
  EXPECT_EQ(parameters.value("yl8").toString(), area);
}

}  // namespace circle_publish_form_test
