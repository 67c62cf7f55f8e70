// The feed cell: where each block of a post goes for short and long texts,
// with and without pictures, likes and comments; when the delete button
// shows; what a tapped number, link or name does; copying a comment; the
// fold button; and the follow button with its request.
#include <gtest/gtest.h>

#include <QTest>

#include "AddressOpener.h"
#include "AlertController.h"
#include "FitScreen.h"
#include "Clock.h"
#include "FollowedIdList.h"
#include "HostConfig.h"
#include "LoginManager.h"
#include "LoginManagerTestSeam.h"
#include "Pasteboard.h"
#include "Preferences.h"
#include "Screen.h"
#include "SessionStore.h"
#include "TestHost.h"
#include "TestImages.h"
#include "SharedClientReset.h"
#include "TestSupport.h"
#include "ViewController.h"
#include "Window.h"
#include "YMTableViewCell.h"

namespace ymcell {

// Checks a feed cell on its own, without the feed: a test builds a post with layout(), which also
// measures its heights, hands it to the cell with setYMViewWith(), and then reads frames or
// triggers taps. Recorder stands in for the screen and writes each delegate call as a short string
// ending in its arguments, so both the calls and their order can be compared. Row numbers in those
// strings come from setStamp(), which a test sets along with the delegate before it taps. Opened
// addresses are only recorded, and requests go to the local TestHost.
struct Recorder : cellDelegate {
  QStringList calls;
  YMTextData folded;
  void changeFoldState(const YMTextData &data, int row) override {
    folded = data;
    calls << QStringLiteral("fold %1").arg(row);
  }
  void showImageViewWithImageViews(const QStringList &paths, int index) override {
    calls << QStringLiteral("pictures %1 %2").arg(paths.join(',')).arg(index);
  }
  void clickRichText(int row, int index) override { calls << QStringLiteral("reply %1 %2").arg(row).arg(index); }
  void longClickRichText(int row, int index) override { calls << QStringLiteral("copy %1 %2").arg(row).arg(index); }
  void showPeopleWithName(const QString &name, int index, int row) override {
    calls << QStringLiteral("name %1 %2 %3").arg(name).arg(index).arg(row);
  }
  void didDeleteStateWithStamp(int row) override { calls << QStringLiteral("delete %1").arg(row); }
  void TextViewTapedWithIndex(int row) override { calls << QStringLiteral("text %1").arg(row); }
  void attentionButtonPressedWithIndex(int row) override { calls << QStringLiteral("follow %1").arg(row); }
};

class YMTableViewCellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before any layout() call, since the heights are measured at the screen's width and the
    // expected frames use the same 375.
    ui::Screen::setSize({375, 667});
    Preferences::standard().clear();
    LoginManagerTestSeam::reset();
    // The signed-in member. A post whose posterID is exactly "100231" counts as his own; layout()
    // uses another id unless told otherwise.
    SessionStore::setUserInfoRecord({{"cruID", "100231"}, {"sName", "张伟"}});
    HostConfig::setApiHost(host.baseUrl());
    TestImages::useSourceImages();
    AddressOpener::setOpensNothing(true);
    AddressOpener::clearRequested();
  }
  void TearDown() override {
    // Sheets are closed while their window still exists. The posted deletions are then run by
    // hand, because no event loop turns between tests to carry them out.
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TestSupport::resetSharedClient();
    AddressOpener::setOpensNothing(false);
    HostConfig::reset();
    LoginManagerTestSeam::reset();
    Preferences::standard().clear();
    ui::Screen::reset();
    // Takes away the virtual clock the follow test installs, so that later tests do not run on a
    // clock that stands still.
    Clock::install(nullptr);
  }

  // A row laid out as the feed lays it out.
  static YMTextData layout(const QString &text, int pictures, const QStringList &likers,
                           const QList<WFReplyBody> &replies = {}, const QString &poster = "1002417") {
    auto body = std::make_shared<WFMessageBody>();
    body->posterContent = text;
    body->posterID = poster;
    body->posterName = "李娜";
    for (int i = 0; i < pictures; ++i) body->posterPostImage << QStringLiteral("Upload/Moments/p%1.jpg").arg(i);
    body->posterFavour = likers;
    body->posterReplies = replies;
    YMTextData d;
    d.setMessageBody(body);
    const double w = ui::Screen::width();
    // The same text is measured twice, folded and unfolded, because the cell switches between the
    // two heights without measuring again here. All four heights have to be set before the cell
    // gets the data.
    d.shuoshuoHeight = d.calculateShuoshuoHeightWithWidth(w, false);
    d.unFoldShuoHeight = d.calculateShuoshuoHeightWithWidth(w, true);
    d.replyHeight = d.calculateReplyHeightWithWidth(w);
    d.favourHeight = d.calculateFavourHeightWithWidth(w);
    return d;
  }
  static QString lines(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out << QStringLiteral("第%1行").arg(i + 1);
    return out.join('\n');
  }

  TestHost host;
  std::unique_ptr<ui::Window> window;
};

TEST_F(YMTableViewCellTest, BlocksStackByTheTextPicturesLikesAndComments) {
  // G is the gap left when three columns of 80 share the width with four gaps: (375 - 240) / 4 =
  // 33.75. Pictures are P wide, but their columns still step by 80 + G, so they start at 33.75,
  // 147.5 and 261.25 before rounding.
  const double W = 375, G = (W - 240) / 4, P = FitScreen::floatFromIphone5Float(80);
  struct Case {
    int lines, pictures;
    QStringList likers;
    int comments;
  };
  // Four and five lines lie on either side of the fold limit, four pictures need a second row, and
  // the last case has a comment with no like line above it.
  for (const Case &c : {Case{4, 0, {}, 0}, Case{5, 0, {}, 0}, Case{4, 4, {"A"}, 0}, Case{5, 2, {"A", "B"}, 2},
                        Case{2, 0, {}, 1}}) {
    QList<WFReplyBody> replies;
    for (int i = 0; i < c.comments; ++i) replies << WFReplyBody{"赵六", "7", "", "", QStringLiteral("评论%1").arg(i), ""};
    const YMTextData d = layout(lines(c.lines), c.pictures, c.likers, replies);
    YMTableViewCell cell(ui::TableViewCell::CellStyle::Default, YMTableViewCell::kReuseIdentifier, "1");
    cell.setYMViewWith(d);
    const QString what = QStringLiteral("%1 lines, %2 pictures, %3 likers, %4 comments")
                             .arg(c.lines).arg(c.pictures).arg(c.likers.size()).arg(c.comments);
    const double T = d.shuoshuoHeight;
    // A text over four lines pushes everything below it down by 30, the room for the fold button.
    const double F = c.lines > 4 ? 30 : 0;
    EXPECT_EQ(d.islessLimit, c.lines <= 4) << what.toStdString();
    EXPECT_EQ(cell.foldButton()->isHidden(), c.lines <= 4) << what.toStdString();
    EXPECT_EQ(cell.foldButton()->geometry(), QRectF(G, T + 75, 50, 20).toRect()) << what.toStdString();
    ASSERT_EQ(cell.imageArray().size(), c.pictures);
    // Rounds up to whole rows: 2 pictures give 1 / 3 + 1 = 1 row, 4 give 3 / 3 + 1 = 2. Zero needs
    // its own branch, since -1 / 3 is 0 in C++ and would count one row.
    const int rows = c.pictures ? (c.pictures - 1) / 3 + 1 : 0;
    for (int i = 0; i < c.pictures; ++i)
      EXPECT_EQ(cell.imageArray().at(i)->geometry(),
                QRectF((i % 3) * 80 + (i % 3 + 1) * G, T + F + 75 + (i / 3) * (P + 10), P, P).toRect())
          << what.toStdString();
    // Without pictures the like line sits 10 higher than for zero rows.
    const double Y = c.pictures ? T + F + 100 + rows * (P + 10) : T + F + 90;
    const double L = d.favourHeight;
    EXPECT_EQ(cell.favourText()->geometry(), QRectF(G + 20, Y, W - G - 50, L).toRect()) << what.toStdString();
    EXPECT_EQ(cell.favourImage()->size().isEmpty(), c.likers.isEmpty()) << what.toStdString();
    // An ASSERT, because first() below must not be called on an empty list.
    ASSERT_EQ(cell.ymTextArray().size(), c.comments);
    if (c.comments) {
      // The first comment line starts at the like line, or 3 below a like line.
      EXPECT_EQ(cell.ymTextArray().first()->y(), qRound(Y + L + (L > 0 ? 3 : 0))) << what.toStdString();
      // The comment button hangs above the like line's top, by 22 when comments follow and by 24
      // when none do; the place text and the counter line take their height from it.
      EXPECT_EQ(cell.replyBtn()->y(), qRound(Y - 22)) << what.toStdString();
    } else {
      EXPECT_EQ(cell.replyBtn()->y(), qRound(Y - 24)) << what.toStdString();
    }
    EXPECT_EQ(cell.address()->y(), cell.replyBtn()->y());
    EXPECT_EQ(cell.outSideLabel()->y(), cell.replyBtn()->y() + 20);
  }
}

TEST_F(YMTableViewCellTest, CommentLinesStackByTheirHeightsAtTheWidthTheyAreDrawn) {
  // A one-line comment and one that wraps over three lines.
  const QList<WFReplyBody> replies{WFReplyBody{"赵六", "7", "", "", "好", ""},
                                   WFReplyBody{"赵六", "7", "", "", QString(60, QChar(0x597D)), ""},
                                   WFReplyBody{"钱七", "8", "赵六", "7", "同意", ""}};
  const YMTextData d = layout(lines(2), 0, {"A"}, replies);
  YMTableViewCell cell(ui::TableViewCell::CellStyle::Default, YMTableViewCell::kReuseIdentifier, "1");
  cell.setYMViewWith(d);
  ASSERT_EQ(cell.ymTextArray().size(), 3);
  double stacked = 0;
  for (int i = 0; i < 3; ++i) {
    WFTextView *line = cell.ymTextArray().at(i);
    // Frames are whole pixels while the measured text height is not, hence the rounding.
    EXPECT_EQ(line->height(), qRound(line->getTextHeight())) << i;
    if (i > 0) {
      const WFTextView *above = cell.ymTextArray().at(i - 1);
      EXPECT_EQ(line->y(), above->y() + above->height() + 5) << i;
    }
    // The gap of 5 is counted after the last line too, as the measured replyHeight is compared
    // with the whole stack. The tolerance of 3 below leaves room for the rounding of three
    // heights.
    stacked += line->height() + 5;
  }
  EXPECT_EQ(cell.ymTextArray().at(0)->height(), 23);
  EXPECT_GT(cell.ymTextArray().at(1)->height(), 23);
  // What the row's height was measured with.
  EXPECT_NEAR(stacked, d.replyHeight, 3);
}

TEST_F(YMTableViewCellTest, InATableOnlyTheCommentLinesNearTheScreenGetViewsAndTheyStackAsAlone) {
  QList<WFReplyBody> replies;
  for (int i = 0; i < 300; ++i)
    replies << WFReplyBody{"赵六", "7", "", "", i % 7 ? QStringLiteral("评论%1").arg(i) : QString(40, QChar(0x597D)), ""};
  const YMTextData d = layout(lines(2), 0, {"A"}, replies);
  // Without a parent the cell makes a view for every comment, which gives the full set of frames
  // to compare with. Every seventh comment, from number 0 on, is 40 characters long, so a wrong
  // height early on would shift the lines after it.
  YMTableViewCell alone(ui::TableViewCell::CellStyle::Default, YMTableViewCell::kReuseIdentifier, "1");
  alone.setYMViewWith(d);
  ASSERT_EQ(alone.ymTextArray().size(), 300);
  QWidget viewport;
  viewport.resize(375, 600);
  // Made with new because the viewport becomes its parent and deletes it.
  auto *cell = new YMTableViewCell(ui::TableViewCell::CellStyle::Default, YMTableViewCell::kReuseIdentifier, "1");
  cell->setParent(&viewport);
  cell->setGeometry(0, 0, 375, 20000);
  viewport.show();
  cell->setYMViewWith(d);
  // The same frames, but views only for a screen's reach.
  ASSERT_EQ(cell->replyLineFrames().size(), 300);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(cell->replyLineFrames().at(i), alone.ymTextArray().at(i)->geometry()) << i;
  const qsizetype first = cell->ymTextArray().size();
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 100);
  // Scrolled down: the lines that come near get their views, in place.
  cell->move(0, -5000);
  EXPECT_GT(cell->ymTextArray().size(), first);
  for (const QPointer<WFTextView> &v : cell->ymTextArray()) {
    ASSERT_TRUE(v);
    // The list holds only the lines that have views, so a position in it is not the comment's
    // number; the view's replyIndex is.
    const int index = v->replyIndex();
    EXPECT_EQ(v->geometry(), cell->replyLineFrames().at(index)) << index;
    EXPECT_EQ(v->height(), qRound(v->getTextHeight())) << index;
  }
}

TEST_F(YMTableViewCellTest, DeleteButtonOnlyOnOwnPostsInCellsWithoutACounter) {
  struct Case {
    QString outside, poster;
    bool shown;
  };
  // The last case has the same number with a leading zero and is not his own post: ids are
  // compared as text, not as numbers.
  for (const Case &c : {Case{"", "100231", true}, Case{"1", "100231", false}, Case{"", "1002417", false},
                        Case{"", "0100231", false}}) {
    YMTableViewCell cell(ui::TableViewCell::CellStyle::Default, YMTableViewCell::kReuseIdentifier, c.outside);
    cell.setYMViewWith(layout("文字", 0, {}, {}, c.poster));
    EXPECT_EQ(!cell.deleteButton()->isHidden(), c.shown) << c.outside.toStdString() << " " << c.poster.toStdString();
  }
}

TEST_F(YMTableViewCellTest, CounterTextPlacesByItsParts) {
  YMTableViewCell cell(ui::TableViewCell::CellStyle::Default, YMTableViewCell::kReuseIdentifier, "1");
  cell.setYMViewWith(layout("文字", 0, {}));
  const int y = cell.replyBtn()->y() + 20;
  cell.setOutSideStringForLabel("赞:1 | 评论:0 | 踩:5");
  // Both forms end at the same x, 14 short of the right edge: 241 + 120 = 361 here, and 281 + 80 =
  // 361 for the shorter text below.
  EXPECT_EQ(cell.outSideLabel()->geometry(), QRect(375 - 134, y, 120, 20));
  cell.setOutSideStringForLabel("赞:1 | 评论:0");
  EXPECT_EQ(cell.outSideLabel()->geometry(), QRect(375 - 94, y, 80, 20));
}

TEST_F(YMTableViewCellTest, TappedTextsOpenOnlyWebAddressesAndOfferNumbers) {
  // The sheet for a phone number needs a visible window with a root controller to come up on.
  window = std::make_unique<ui::Window>();
  window->setRootViewController(new ui::ViewController);
  window->makeKeyAndVisible();
  Recorder r;
  YMTableViewCell cell(ui::TableViewCell::CellStyle::Default, YMTableViewCell::kReuseIdentifier, "1");
  cell.setYMViewWith(layout("文字", 0, {}));
  cell.setDelegate(&r);
  cell.setStamp(4);

  struct Case {
    QString text;
    QString opened;  // empty: nothing opens
  };
  for (const Case &c : {Case{"www.example.com", "http://www.example.com"},
                        Case{"https://example.com/a?b=1", "https://example.com/a?b=1"},
                        Case{"http://example.com/13812345678", "http://example.com/13812345678"},
                        Case{"javascript:alert(1)//www.ab.cn", "http://www.ab.cn"}}) {
    AddressOpener::clearRequested();
    // An index of -1 means the text is not in a comment line; 0 and up is the comment's number.
    cell.clickWFCoretext(c.text, -1);
    ASSERT_EQ(AddressOpener::requested().size(), 1) << c.text.toStdString();
    EXPECT_EQ(AddressOpener::requested().first().toString(), c.opened);
  }
  EXPECT_TRUE(ui::AlertController::visibleAlertControllers().isEmpty());

  AddressOpener::clearRequested();
  // Neither an address nor a number, so the text is taken for a name and goes to the delegate with
  // the index and the row.
  cell.clickWFCoretext("李娜", -1);
  EXPECT_TRUE(AddressOpener::requested().isEmpty());
  EXPECT_EQ(r.calls.last(), "name 李娜 -1 4");

  cell.clickWFCoretext("13812345678", -1);
  EXPECT_EQ(cell.phoneNumber(), "13812345678");
  QList<ui::AlertController *> sheets = ui::AlertController::visibleAlertControllers();
  ASSERT_EQ(sheets.size(), 1);
  QStringList titles;
  for (const ui::AlertAction &a : sheets.first()->actions()) titles << a.title();
  EXPECT_EQ(titles, (QStringList{"复制号码", "打电话", "发短信", "取消"}));
  ASSERT_TRUE(sheets.first()->tapButton("打电话"));
  QCoreApplication::processEvents();
  // The number is the button's place in the titles above: 2 is "发短信", 0 is "复制号码". Copying opens
  // nothing, so only the tel and sms addresses are recorded.
  cell.phoneSheetChose(2);
  cell.phoneSheetChose(0);
  EXPECT_EQ(AddressOpener::requested(), (QList<QUrl>{QUrl("tel://13812345678"), QUrl("sms://13812345678")}));
  EXPECT_EQ(ui::Pasteboard::general().string(), "13812345678");

  // Outside the ranges: the text tap, then the comment line's answer.
  r.calls.clear();
  cell.clickWFCoretext("", 2);
  EXPECT_EQ(r.calls, (QStringList{"text 4", "reply 4 2"}));
}

TEST_F(YMTableViewCellTest, LongPressCopiesTheWholeCommentTextColonsIncluded) {
  Recorder r;
  YMTableViewCell cell(ui::TableViewCell::CellStyle::Default, YMTableViewCell::kReuseIdentifier, "1");
  cell.setDelegate(&r);
  cell.setStamp(1);
  // In a comment line the name and the first colon are dropped, and the later colons belong to the
  // text. With -1, further down, the text is copied whole and the delegate is not told.
  cell.longClickWFCoretext("赵六:时间:周六:晚上", 0);
  EXPECT_EQ(ui::Pasteboard::general().string(), "时间:周六:晚上");
  EXPECT_EQ(r.calls, QStringList{"copy 1 0"});
  cell.longClickWFCoretext("原文 a:b", -1);
  EXPECT_EQ(ui::Pasteboard::general().string(), "原文 a:b");
  EXPECT_EQ(r.calls.size(), 1);
}

TEST_F(YMTableViewCellTest, FoldButtonAndPictureTapsReachTheScreen) {
  Recorder r;
  YMTableViewCell cell(ui::TableViewCell::CellStyle::Default, YMTableViewCell::kReuseIdentifier, "1");
  cell.setYMViewWith(layout(lines(6), 2, {}));
  cell.setDelegate(&r);
  cell.setStamp(3);
  cell.foldText();
  EXPECT_EQ(r.calls, QStringList{"fold 3"});
  // False is the unfolded state. The cell flips the flag in the data it hands over and changes its
  // own title at once; passing that data back, as below, is what gives the text its full height.
  EXPECT_FALSE(r.folded.foldOrNot);
  EXPECT_EQ(cell.foldButton()->currentTitle(), "收起");
  cell.setYMViewWith(r.folded);
  EXPECT_EQ(cell.foldButton()->currentTitle(), "收起");
  EXPECT_EQ(cell.ymShuoshuoArray().first()->height(), qRound(r.folded.unFoldShuoHeight));
  QTest::mouseClick(cell.imageArray().at(1), Qt::LeftButton);
  // The tap is reported some time after the click, so until then the last call is still the fold.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return r.calls.last().startsWith("pictures"); })) << "the picture's tap reported";
  EXPECT_EQ(r.calls.last(), "pictures Upload/Moments/p0.jpg,Upload/Moments/p1.jpg 1");
}

TEST_F(YMTableViewCellTest, FollowButtonSendsTheRequestOnlyWithACompleteProfile) {
  const QString path = QStringLiteral("/API/ActioncloselyUser");
  Recorder r;
  YMTableViewCell cell(ui::TableViewCell::CellStyle::Default, YMTableViewCell::kReuseIdentifier, "1");
  cell.setYMViewWith(layout("文字", 0, {}));
  cell.setDelegate(&r);
  cell.setStamp(2);
  ui::Button *follow = cell.attentionButton();
  // With the profile not complete the delegate still hears of the press, but the button stays as
  // it was and nothing is sent.
  cell.attentionButtonPressed();
  EXPECT_EQ(r.calls, QStringList{"follow 2"});
  EXPECT_FALSE(follow->isSelected());
  TestSupport::pauseThenCheckNothing(50);
  EXPECT_TRUE(host.requestsTo(path).isEmpty());

  // Time moves only through advance(), so the test sets the gap between two presses exactly,
  // however long the requests take.
  auto clock = std::make_shared<VirtualClock>();
  Clock::install(clock);
  LoginManager::sharedManager()->setIsOver(true);
  host.on(path, {.body = R"({"Result":1,"Message":"","Data":null})"});
  cell.attentionButtonPressed();
  // The button changes before the answer is in; the followed list gets the id only later, so that
  // is waited for. It also means the first answer has been dealt with before the host is told to
  // refuse.
  EXPECT_TRUE(follow->isSelected());
  ASSERT_TRUE(TestSupport::waitUntil([] { return FollowedIdList::contains("1002417"); }));
  EXPECT_EQ(host.requestsTo(path).last().form("type"), "1");
  EXPECT_EQ(host.requestsTo(path).last().form("b_cruid"), "1002417");
  // The second click of a double click, answered or not, takes nothing back.
  clock->advance(0.12);
  // Only 0.12 after the first press, so it is ignored: no change and no request, which the count
  // of 2 at the end confirms.
  cell.attentionButtonPressed();
  EXPECT_TRUE(follow->isSelected());

  // A refused unfollow, a second later, puts the button back.
  clock->advance(1);
  host.on(path, {.body = R"({"Result":0,"Message":"","Data":null})"});
  cell.attentionButtonPressed();
  // Again changed ahead of the answer. Result 0 then selects the button again, and the id stays in
  // the followed list.
  EXPECT_FALSE(follow->isSelected());
  ASSERT_TRUE(TestSupport::waitUntil([&] { return follow->isSelected(); }));
  EXPECT_EQ(host.requestsTo(path).last().form("type"), "2");
  EXPECT_TRUE(FollowedIdList::contains("1002417"));
  EXPECT_EQ(host.requestsTo(path).size(), 2) << "the follow and the later unfollow, nothing between";
}

}  // namespace ymcell
