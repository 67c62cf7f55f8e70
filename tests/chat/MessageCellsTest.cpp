// Message cells and bubbles on real widgets offscreen: identifiers, bubble
// choice, sizes, send-state markers, taps reaching the controller, the
// link detector and the burn-after-reading countdown.
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "EMChatBaseBubbleView.h"
#include "EMChatViewBaseCell.h"
#include "IndexPath.h"
#include "NinePatch.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "Preferences.h"
#include "RemoteImage.h"
#include "ResponderRouter.h"
#include "Screenshots.h"
#include "TestSupport.h"
#include "Util.h"
#include "WindowFixture.h"

// A namespace of its own: the test programs are built in unity batches.
namespace message_cells_test {

// Builds the smallest model a cell can show. The message body is always the text "x", whatever the
// type, so a test sets content, size, image or address itself before showing the cell. The extras
// become the message's custom fields, which is where the burn, circle post and robot flags are
// put. By default the message is read, one-to-one and delivered; chatType 1 makes it a group
// message.
MessageModelPtr cellTestModel(int type, bool own, const QVariantMap &extras = {}, bool read = true,
                              int chatType = 0) {
  auto m = std::make_shared<MessageModel>();
  m->type = type;
  m->isSender = own;
  m->messageType = chatType;
  m->username = own ? QStringLiteral("1002417") : QStringLiteral("1002418");
  m->message = ImMessage::create(QStringLiteral("1002418"),
                                 {ImMessageBody::createWith(ImTextContent::create(QStringLiteral("x")))});
  m->message->setCustomFields(extras);
  m->message->setRead(read);
  m->message->setSendPhase(ImSendState::Delivered);
  return m;
}

// Stands at the end of the event route. Being both the window's root controller and a
// ResponderRouter, it receives what cells inside its view send up and records it without acting on
// it.
class CellEventSink : public ui::ViewController, public ResponderRouter {
 public:
  void routerEventWithName(const QString &name, const QVariantMap &userInfo) override {
    names.append(name);
    infos.append(userInfo);
  }
  // Both lists grow together, so names[i] and infos[i] belong to one event. A test that starts
  // counting afresh has to clear both.
  QStringList names;
  QList<QVariantMap> infos;
};

// Keeps the shared pointers themselves, so a test can check that the very model shown was handed
// over for removal and how often that happened.
struct CellDeleteSpy : EMChatViewCellDelegate {
  void shouldDeleteCellModel(const MessageModelPtr &model) override { removed.append(model); }
  QList<MessageModelPtr> removed;
};

// GoogleTest makes a new fixture object for each test, so the sink and its recorded events are not
// carried over from one test to the next.
class MessageCellsTest : public WindowFixture {
 protected:
  // The base set-up has to run first, because the window used below comes from it. The grey given
  // to the view is the same 0xeb grey that EachKindDrawnOnItsSide takes as its base colour when it
  // counts ink; change one and the other must follow.
  void SetUp() override {
    WindowFixture::SetUp();
    sink = new CellEventSink;
    window->setRootViewController(sink);
    QPalette pal = sink->view()->palette();
    pal.setColor(QPalette::Window, QColor(0xeb, 0xeb, 0xeb));
    sink->view()->setPalette(pal);
    // A plain child widget does not paint its palette's window colour unless this is on, and the
    // grey would then be missing from the grabbed pictures.
    sink->view()->setAutoFillBackground(true);
  }
  // A cell of the screen's width placed in the controller's view.
  template <class Cell = EMChatViewCell>
  Cell *showCell(const MessageModelPtr &model, int y = 80) {
    // The cell becomes a child of the controller's view, so Qt deletes it with that view if the
    // test has not done so. Tests that show several cells at the same height delete each one
    // first, or else pass another y, so that one does not cover the next.
    auto *cell = new Cell(model, EMChatViewBaseCell::cellIdentifierForMessageModel(model), sink->view());
    cell->setBackgroundColor(Qt::transparent);
    cell->setGeometry(0, y, int(sink->view()->width()),
                      int(EMChatViewCell::tableViewHeightForRowAtIndexPath(nullptr, ui::IndexPath(), model)));
    // The model is set only after the frame has the row height computed for it, and
    // layoutIfNeeded() below makes the layout happen now, so callers can read positions at once.
    cell->setMessageModel(model);
    cell->show();
    cell->layoutIfNeeded();
    return cell;
  }
  // The point is given in the bubble's own coordinates and clicked through the window, so a tap
  // takes the route of a real one instead of calling the bubble's handler directly.
  void tapBubble(EMChatBaseBubbleView *bubble, QPoint at) { clickWindowAt(bubble->mapTo(window.get(), at)); }
  void shoot(const QString &name) { Screenshots::keep(window->grab().toImage(), QStringLiteral("chat-cell-%1.png").arg(name)); }
  // The countdown's ticks pass through its queue and back to the main queue.
  [[nodiscard]] static bool badgeReads(EMChatBaseBubbleView *b, const QString &text) {
    // Waits in real time, up to two seconds, and runs the event loop meanwhile so that queued
    // ticks can arrive. It returns as soon as the text matches. The countdown's seconds themselves
    // come from the fixture's clock, not from this wait.
    return QTest::qWaitFor([&] { return b->numberLabel()->text() == text; }, 2000);
  }

  CellEventSink *sink = nullptr;
};

TEST_F(MessageCellsTest, ReuseIdentifiers) {
  struct Case {
    int type;
    bool own;
    QVariantMap extras;
    const char *id;
  };
  // The value is "0" on purpose: the flag counts by being present, not by what it holds. The last
  // case below goes further and stores an empty QVariant, and the identifier still ends in YHJF.
  const QVariantMap burn{{QStringLiteral("isYHJF"), QStringLiteral("0")}};
  const Case cases[] = {
      {1, true, {}, "MessageCellSenderText"},           {1, false, {}, "MessageCellReceiverText"},
      {2, true, burn, "MessageCellSenderImageYHJF"},    {3, false, {}, "MessageCellReceiverVideo"},
      {4, true, {}, "MessageCellSenderLocation"},       {5, false, burn, "MessageCellReceiverAudioYHJF"},
      {1, true, burn, "MessageCellSenderTextYHJF"},     {6, false, {}, "MessageCellReceiver"},
      {7, true, burn, "MessageCellSenderYHJF"},
      {1, false, {{QStringLiteral("isYHJF"), QVariant()}}, "MessageCellReceiverTextYHJF"},
  };
  // Kinds 6 and 7 have no word of their own in the identifier, yet the side and the burn ending
  // still apply, as in "MessageCellSenderYHJF".
  for (const Case &c : cases)
    EXPECT_EQ(EMChatViewBaseCell::cellIdentifierForMessageModel(cellTestModel(c.type, c.own, c.extras)),
              QString::fromLatin1(c.id))
        << c.id;
}

TEST_F(MessageCellsTest, BubbleChoiceAndRowHeights) {
  const QVariantMap burn{{QStringLiteral("isYHJF"), QStringLiteral("0")}};
  // Unread burn messages of any kind show the cover; once read, their own bubble.
  for (int type = 1; type <= 5; ++type) {
    // Not read yet, so the type must make no difference: all five kinds give the same 150 by 35
    // cover, and the class method must give the same 35 without a cell.
    auto unread = cellTestModel(type, false, burn, false);
    auto *cell = showCell(unread);
    ASSERT_TRUE(qobject_cast<EMChatTextYHJFBubbleView *>(cell->bubbleView())) << type;
    auto *cover = static_cast<EMChatTextYHJFBubbleView *>(cell->bubbleView());
    EXPECT_EQ(cover->YHJFButton()->text(), QStringLiteral("点击查看"));
    EXPECT_EQ(cover->size(), QSize(150, 35));
    EXPECT_EQ(EMChatViewCell::bubbleViewHeightForMessageModel(unread), 35);
    delete cell;
  }
  auto read = cellTestModel(2, false, burn, true);
  read->size = QSizeF(200, 100);
  auto *readCell = showCell(read);
  // qobject_cast also accepts subclasses, so the first check alone would let a more special bubble
  // through. The second one rules out the video bubble.
  EXPECT_TRUE(qobject_cast<EMChatImageBubbleView *>(readCell->bubbleView()));
  EXPECT_FALSE(qobject_cast<EMChatVideoBubbleView *>(readCell->bubbleView()));
  delete readCell;

  // Another member's group image with a 30-high bubble: minimum 80 + 8.
  auto group = cellTestModel(2, false, {}, true, 1);
  group->size = QSizeF(1200, 105);  // 105 * 120 / 1200 + 16 = 26.5 -> bubble height under 30
  const double h = EMChatViewCell::bubbleViewHeightForMessageModel(group);
  // With h at 26.5 the sum is 51.5, well below 80, so the row height checked next really comes
  // from the minimum and not from the bubble.
  EXPECT_LT(h + 25, 80);
  EXPECT_EQ(EMChatViewCell::tableViewHeightForRowAtIndexPath(nullptr, {}, group), 88);
  // Own message in a group, and one-to-one: minimum 60.
  auto ownGroup = cellTestModel(5, true, {}, true, 1);
  // The voice bubble is 41 high; 41 + 25 is 66, above the minimum of 60, so the row is 66 + 8 =
  // 74.
  EXPECT_EQ(EMChatViewCell::tableViewHeightForRowAtIndexPath(nullptr, {}, ownGroup), 41 + 25 + 8);
  auto single = cellTestModel(5, false, {}, true, 0);
  EXPECT_EQ(EMChatViewCell::tableViewHeightForRowAtIndexPath(nullptr, {}, single), 41 + 25 + 8);
  auto tall = cellTestModel(4, false, {}, true, 1);
  EXPECT_EQ(EMChatViewCell::tableViewHeightForRowAtIndexPath(nullptr, {}, tall), 111 + 25 + 8);
  // A kind outside 1 to 5: no bubble, 50 for the row.
  auto other = cellTestModel(7, false);
  EXPECT_EQ(EMChatViewCell::bubbleViewHeightForMessageModel(other), 50);
  EXPECT_EQ(EMChatViewCell::tableViewHeightForRowAtIndexPath(nullptr, {}, other), 83);
  auto lowText = cellTestModel(1, true);
  lowText->content = QStringLiteral("好");
  // One line of text plus 25 stays under 60, so the minimum applies and the row is 60 + 8 = 68.
  // The 40 that the bubble itself keeps to is not part of this sum.
  EXPECT_EQ(EMChatViewCell::tableViewHeightForRowAtIndexPath(nullptr, {}, lowText), 68);
  auto *bare = showCell(other);
  // Code that takes a cell's bubble has to expect null here, since a kind without a bubble still
  // gets a cell and a row.
  EXPECT_EQ(bare->bubbleView(), nullptr);
  EXPECT_EQ(EMChatViewBaseCell::cellHeight(), 58);
}

TEST_F(MessageCellsTest, BubbleSizes) {
  struct ImageCase {
    QSizeF size;
    QSize bubble;
    double classHeight;
  };
  // The picture is fitted into 120 by 120 and the bubble adds 21 to the width and 16 to the
  // height. 200 x 100 shrinks to 120 x 60 and gives 141 x 76; 60 x 120 fits as it is and gives 81
  // x 136. If either side is 0 the full 120 x 120 is used, so the bubble is 141 x 136.
  const ImageCase images[] = {{{200, 100}, {141, 76}, 76}, {{60, 120}, {81, 136}, 136}, {{0, 0}, {141, 136}, 136},
                              {{0, 50}, {141, 136}, 136}};
  for (const ImageCase &c : images) {
    for (int type : {2, 3}) {
      auto m = cellTestModel(type, true);
      m->size = c.size;
      m->image = QImage(20, 20, QImage::Format_RGB32);
      m->image.fill(Qt::darkCyan);
      auto *cell = showCell(m);
      EXPECT_EQ(cell->bubbleView()->size(), c.bubble) << c.size.width() << "x" << c.size.height();
      EXPECT_EQ(EMChatViewCell::bubbleViewHeightForMessageModel(m), c.classHeight);
      delete cell;
    }
  }
  // Position: below 95 measured -> 116 wide; otherwise measured + 21.
  for (const QString &address : {QStringLiteral("北京"), QStringLiteral("北京市东城区东长安街天安门广场人民英雄纪念碑南侧")}) {
    auto m = cellTestModel(4, false);
    m->address = address;
    auto *cell = showCell(m);
    const double measured =
        Util::sizeWithString(address, QSizeF(130, 25), EMChatLocationBubbleView::addressFont()).width();
    // The two branches meet at 95, as 95 + 21 is 116. The measured width is rounded up before the
    // margin is added, so the address is not cut by a fraction of a point.
    const int expected = measured < 95 ? 116 : int(std::ceil(measured)) + 21;
    EXPECT_EQ(cell->bubbleView()->size(), QSize(expected, 111)) << address.toStdString();
    // The white address reads on the thumbnail: what lies behind it is dark.
    auto *location = qobject_cast<EMChatLocationBubbleView *>(cell->bubbleView());
    ASSERT_NE(location, nullptr);
    QLabel *label = location->addressLabel();
    // The label is hidden for the grab so that its own white text does not count as part of the
    // background being measured.
    label->hide();
    const QImage behind = location->locationImageView()->grab(label->geometry()).toImage();
    label->show();
    double light = 0;
    for (int y = 0; y < behind.height(); ++y)
      for (int x = 0; x < behind.width(); ++x) light += qGray(behind.pixel(x, y));
    // The mean grey value runs from 0 for black to 255 for white. It is an average over the
    // label's area, so a few bright spots are allowed.
    EXPECT_LT(light / (behind.width() * behind.height()), 150) << "white on a pale map cannot be read";
    delete cell;
  }
  // A one-word text: bubble at least 40 high, class height without that minimum.
  auto word = cellTestModel(1, true);
  word->content = QStringLiteral("好");
  auto *textCell = showCell(word);
  EXPECT_EQ(textCell->bubbleView()->height(), 40);
  const double classHeight = EMChatTextBubbleView::heightForBubbleWithObject(word);
  EXPECT_LT(classHeight, 40);
  // The height of 1e7 puts no practical limit on the text, so only the width of 200 can make it
  // wrap. The bubble then adds 24 to the measured width, which is also why the long text below may
  // reach 224.
  EXPECT_EQ(textCell->bubbleView()->width(),
            int(std::ceil(Util::sizeWithString(word->content, {200, 1e7}, EMChatTextBubbleView::textLabelFont()).width())) + 24);
  delete textCell;
  // A long text wraps within 200 points.
  auto lines = cellTestModel(1, false);
  // Sixty characters without a single space: the wrapping has to break between characters, not
  // only between words.
  lines->content = QString(60, QChar(0x8BF4));
  auto *longCell = showCell(lines);
  EXPECT_LE(longCell->bubbleView()->width(), 224);
  EXPECT_GT(longCell->bubbleView()->height(), 60);
  delete longCell;

  // Voice: 81 x 41, no time text at 0 seconds, the red dot until played.
  auto silent = cellTestModel(5, false);
  auto *voiceCell = showCell(silent);
  auto *voice = static_cast<EMChatAudioBubbleView *>(voiceCell->bubbleView());
  EXPECT_EQ(voice->size(), QSize(81, 41));
  EXPECT_TRUE(voice->timeLabel()->text().isEmpty());
  EXPECT_TRUE(voice->unreadDot()->isVisible());
  // Across the bubble's top edge, and whole: the bubble does not cut it.
  EXPECT_EQ(voice->unreadDot()->mapTo(voiceCell, QPoint()) - voice->mapTo(voiceCell, QPoint()),
            QPoint(voice->timeLabel()->geometry().right() + 1 - 5, -5));
  // visibleRegion() leaves out whatever a parent clips, so a full rectangle proves that the part
  // above the bubble's edge is shown too.
  EXPECT_EQ(voice->unreadDot()->visibleRegion().boundingRect(), voice->unreadDot()->rect());
  silent->isPlayed = true;
  silent->time = 7;
  // The same cell takes the changed model again, as happens on a reload. The pointer to the voice
  // bubble is still used afterwards, so the cell must update its bubble here and not replace it.
  voiceCell->setMessageModel(silent);
  EXPECT_FALSE(voice->unreadDot()->isVisible());
  EXPECT_EQ(voice->timeLabel()->text(), QStringLiteral("7'"));
  EXPECT_EQ(voice->animationImageView()->x(), 13);
  auto own = cellTestModel(5, true);
  own->time = 12;
  own->isPlaying = true;
  auto *ownCell = showCell(own, 200);
  auto *ownVoice = static_cast<EMChatAudioBubbleView *>(ownCell->bubbleView());
  EXPECT_FALSE(ownVoice->unreadDot()->isVisible());
  // The own side mirrors the other one: 81 - 5 - 25 - 8 puts the icon at x = 43, and the time text
  // ends 5 before it, at 38. On the received side the icon starts at 13.
  EXPECT_EQ(ownVoice->animationImageView()->x(), 81 - 5 - 25 - 8);
  EXPECT_EQ(ownVoice->timeLabel()->geometry().right() + 1, ownVoice->animationImageView()->x() - 5);
  EXPECT_TRUE(ownVoice->isAnimating());
  // Moves the fixture's clock by a quarter of a second, which is enough for the voice icon to go
  // from frame 0 to frame 1.
  clock->advance(0.25);
  EXPECT_EQ(ownVoice->animationFrame(), 1);
}

TEST_F(MessageCellsTest, SideAvatarNameAndSendState) {
  struct Case {
    int state;
    bool container, spinner, retry;
  };
  // Read by send state: 0 and 3 offer the retry button, 1 shows the spinner, and 2, the delivered
  // one, hides the whole marker. Spinner and retry button are never shown together.
  const Case cases[] = {{0, true, false, true}, {1, true, true, false}, {2, false, false, false}, {3, true, false, true}};
  for (const Case &c : cases) {
    auto m = cellTestModel(1, true, {}, true, 1);
    m->content = QStringLiteral("你好");
    m->message->setSendPhase(ImSendState(c.state));
    auto *cell = showCell(m);
    const int w = cell->width();
    EXPECT_EQ(cell->headImageView()->geometry(), QRect(w - 55, 8, 50, 50));
    EXPECT_FALSE(cell->nameLabel()->isVisible());
    // Counted from the right edge: the avatar takes 50 plus a margin of 5, then comes a gap of 5,
    // so the bubble ends at w - 60. The marker ends another 5 to the left of the bubble.
    EXPECT_EQ(cell->bubbleView()->geometry().right() + 1, w - 55 - 5);
    EXPECT_EQ(cell->activityView()->isVisible(), c.container) << c.state;
    EXPECT_EQ(cell->activtiy()->isVisible(), c.spinner) << c.state;
    EXPECT_EQ(cell->spinnerAnimating(), c.spinner) << c.state;
    EXPECT_EQ(cell->retryButton()->isVisible(), c.retry) << c.state;
    EXPECT_FALSE(cell->hasRead()->isVisible());
    EXPECT_EQ(cell->activityView()->geometry().right() + 1, cell->bubbleView()->x() - 5);
    // An unknown state leaves the marker as it was.
    m->message->setSendPhase(ImSendState(9));
    // The phase is changed on the message behind the cell's back, so the cell has to lay itself
    // out again before it can notice. With the value 9 it must keep what the last known state
    // showed.
    cell->layoutSubviews();
    EXPECT_EQ(cell->retryButton()->isVisible(), c.retry) << c.state;
    EXPECT_EQ(cell->activtiy()->isVisible(), c.spinner) << c.state;
    delete cell;
  }
  // Another member's group message: avatar left, name under it, bubble at 60, no marker.
  auto other = cellTestModel(1, false, {}, true, 1);
  other->content = QStringLiteral("大家好");
  auto *cell = showCell(other);
  EXPECT_EQ(cell->headImageView()->geometry(), QRect(5, 8, 50, 50));
  EXPECT_TRUE(cell->nameLabel()->isVisible());
  // The avatar starts at 8 and is 50 high; 5 below it gives y = 63.
  EXPECT_EQ(cell->nameLabel()->geometry().topLeft(), QPoint(15, 63));
  EXPECT_EQ(cell->bubbleView()->pos(), QPoint(60, 8));
  // A received message has no marker at all, not a hidden one, so callers must test for null
  // before using it.
  EXPECT_EQ(cell->activityView(), nullptr);
  // One-to-one: no name.
  auto single = cellTestModel(1, false);
  single->content = QStringLiteral("在吗");
  auto *singleCell = showCell(single, 200);
  EXPECT_FALSE(singleCell->nameLabel()->isVisible());
}

TEST_F(MessageCellsTest, TapsReachTheController) {
  auto text = cellTestModel(1, false);
  text->content = QStringLiteral("看看 www.example.com 或致电 138-0013-8000 谢谢");
  auto *cell = showCell(text, 10);
  auto *bubble = static_cast<EMChatTextBubbleView *>(cell->bubbleView());
  ASSERT_EQ(bubble->matches().size(), 2);
  // Both positions lie inside their match and not at its start, so a tap anywhere on a link or
  // number must find the whole match.
  const int linkAt = int(text->content.indexOf(QStringLiteral("example")));
  const int phoneAt = int(text->content.indexOf(QStringLiteral("0013")));
  tapBubble(bubble, bubble->pointOfCharacter(linkAt));
  tapBubble(bubble, bubble->pointOfCharacter(phoneAt));
  tapBubble(bubble, bubble->pointOfCharacter(1));  // plain text
  ASSERT_EQ(sink->names.size(), 2);
  EXPECT_EQ(sink->names[0], QStringLiteral("kRouterEventTextURLTapEventName"));
  EXPECT_EQ(sink->infos[0].value(QStringLiteral("url")).toUrl(), QUrl(QStringLiteral("http://www.example.com")));
  EXPECT_EQ(sink->infos[0].value(QStringLiteral("message")).value<MessageModelPtr>(), text);
  // The number is sent as it is written in the text, dashes included. Whoever dials it has to deal
  // with them.
  EXPECT_EQ(sink->infos[1].value(QStringLiteral("phoneNumber")).toString(), QStringLiteral("138-0013-8000"));
  EXPECT_FALSE(sink->infos[1].contains(QStringLiteral("url")));
  delete cell;
  sink->names.clear();
  sink->infos.clear();

  // An announcement without matches: any tap sends "messages".
  auto post = cellTestModel(1, false, {{QStringLiteral("TID"), QStringLiteral("88")}, {QStringLiteral("CircleID"), QStringLiteral("5")}});
  post->content = QStringLiteral("圈子里有新帖子啦");
  auto *postCell = showCell(post, 10);
  EXPECT_EQ(postCell->bubbleView()->backImageView()->leftCap(), 35);
  tapBubble(postCell->bubbleView(), QPoint(3, 3));
  ASSERT_EQ(sink->names.size(), 1);
  // The key is "messages" and it holds the message itself, while the other bubbles send their
  // model under "message". A handler has to tell the two apart.
  EXPECT_EQ(sink->infos[0].value(QStringLiteral("messages")).value<ImMessagePtr>(), post->message);
  delete postCell;

  struct Case {
    int type;
    QVariantMap extras;
    bool read;
    const char *event;
  };
  const QVariantMap burn{{QStringLiteral("isYHJF"), true}};
  // The video bubble sends the same event as a picture when its surface is tapped; only its play
  // button, clicked further down, has an event of its own. The cover's event is spelt THJF
  // although the custom field is isYHJF, and the strings are compared exactly.
  const Case cases[] = {{2, {}, true, "kRouterEventImageBubbleTapEventName"},
                        {3, {}, true, "kRouterEventImageBubbleTapEventName"},
                        {4, {}, true, "kRouterEventLocationBubbleTapEventName"},
                        {5, {}, true, "kRouterEventAudioBubbleTapEventName"},
                        {1, burn, false, "kRouterEventChatCellTHJFTapEventName"}};
  for (const Case &c : cases) {
    sink->names.clear();
    sink->infos.clear();
    auto m = cellTestModel(c.type, false, c.extras, c.read);
    auto *cell2 = showCell(m, 10);
    tapBubble(cell2->bubbleView(), QPoint(cell2->bubbleView()->width() - 15, 10));
    ASSERT_EQ(sink->names.size(), 1) << c.event;
    EXPECT_EQ(sink->names[0], QString::fromLatin1(c.event));
    EXPECT_EQ(sink->infos.last().value(QStringLiteral("message")).value<MessageModelPtr>(), m);
    delete cell2;
  }
  // The cover's button and the video's play button.
  sink->names.clear();
  sink->infos.clear();
  auto cover = cellTestModel(2, false, burn, false);
  auto *coverCell = showCell(cover, 10);
  clickOn(static_cast<EMChatTextYHJFBubbleView *>(coverCell->bubbleView())->YHJFButton());
  delete coverCell;
  auto video = cellTestModel(3, true);
  auto *videoCell = showCell(video, 10);
  clickOn(static_cast<EMChatVideoBubbleView *>(videoCell->bubbleView())->videoPlayButton());
  // Avatar and retry button of the cell itself.
  video->message->setSendPhase(ImSendState::Failed);
  // The retry button appears only once the cell has read the failed state, so the layout has to
  // run before the button can be clicked.
  videoCell->layoutSubviews();
  clickOn(videoCell->retryButton());
  clickOn(videoCell->headImageView());
  ASSERT_EQ(sink->names.size(), 4);
  EXPECT_EQ(sink->names[0], QStringLiteral("kRouterEventChatCellTHJFTapEventName"));
  EXPECT_EQ(sink->names[1], QStringLiteral("kRouterEventChatCellVideoTapEventName"));
  EXPECT_EQ(sink->names[2], QStringLiteral("kResendButtonTapEventName"));
  // The retry event carries the cell and not the model, as a QObject pointer that the cell's owner
  // must not use after the cell is deleted.
  EXPECT_EQ(sink->infos[2].value(QStringLiteral("kShouldResendCell")).value<QObject *>(), videoCell);
  EXPECT_EQ(sink->names[3], QStringLiteral("kRouterEventChatHeadImageTapEventName"));
  EXPECT_EQ(sink->infos[3].value(QStringLiteral("message")).value<MessageModelPtr>(), video);
}

TEST_F(MessageCellsTest, RobotMenuLineSendsItsText) {
  // The menu is nested: msgtype holds choice, and choice holds the title and the list of lines.
  // The robot bubble reads it from the custom fields, not from the content.
  QVariantMap choice{{QStringLiteral("title"), QStringLiteral("请选择服务")},
                     {QStringLiteral("list"), QVariantList{QStringLiteral("查询余额"), QStringLiteral("人工客服")}}};
  auto m = cellTestModel(1, false, {{QStringLiteral("em_robot_message"), true},
                                    {QStringLiteral("msgtype"), QVariantMap{{QStringLiteral("choice"), choice}}}});
  m->content = QStringLiteral("请选择服务");
  auto *cell = showCell<EMRotbotChatViewCell>(m, 10);
  auto *bubble = qobject_cast<EMRobotChatTextBubbleView *>(cell->bubbleView());
  ASSERT_TRUE(bubble);
  // Showing the cell changes the model: the content, until now just the title, becomes the title
  // and the list items, one per line. The positions looked up below count on that longer text.
  EXPECT_EQ(m->content, QStringLiteral("请选择服务\n查询余额\n人工客服"));
  ASSERT_EQ(bubble->matches().size(), 2);
  shoot(QStringLiteral("robot-menu"));
  // The tap lands on the last two characters of the third line, but the event must carry the whole
  // line.
  tapBubble(bubble, bubble->pointOfCharacter(int(m->content.indexOf(QStringLiteral("客服")))));
  tapBubble(bubble, bubble->pointOfCharacter(1));  // the title is no item
  ASSERT_EQ(sink->names.size(), 1);
  EXPECT_EQ(sink->names[0], QStringLiteral("kRouterEventMenuTapEventName"));
  EXPECT_EQ(sink->infos[0].value(QStringLiteral("text")).toString(), QStringLiteral("人工客服"));
  // Three lines of at least 14 each. This works only after the cell was shown, since the content
  // had one line before.
  EXPECT_GE(EMChatTextBubbleView::heightForBubbleWithObject(m), 3 * 14);
}

TEST_F(MessageCellsTest, DetectorFindsLinksAndNumbers) {
  struct Case {
    QString text;
    QStringList found;  // "L:" links, "P:" numbers
  };
  // Links and numbers need no space around them: Chinese text or punctuation ends them. Left out
  // are a number of only five digits, a domain with neither scheme nor www, and digits that follow
  // letters directly. Where a text has both, the matches come in the order of the text.
  const Case cases[] = {
      {QStringLiteral("请看https://credit.example.cn/a?b=1，谢谢"), {QStringLiteral("L:https://credit.example.cn/a?b=1")}},
      {QStringLiteral("官网www.example.com。"), {QStringLiteral("L:www.example.com")}},
      {QStringLiteral("电话+86 138 0013 8000找我"), {QStringLiteral("P:+86 138 0013 8000")}},
      {QStringLiteral("座机010-62345678和网址http://a.cn"), {QStringLiteral("P:010-62345678"), QStringLiteral("L:http://a.cn")}},
      {QStringLiteral("价格12345元"), {}},
      {QStringLiteral("example.com 没有前缀"), {}},
      {QStringLiteral("编号abc1234567"), {}},
      {QStringLiteral("纯中文没有链接"), {}},
  };
  // One detector serves all the texts, so a call to matches() must not carry anything over from
  // the one before.
  ChatLinkDetector detector;
  for (const Case &c : cases) {
    QStringList got;
    for (const ChatTextMatch &m : detector.matches(c.text)) {
      got << (m.kind == ChatTextMatch::Kind::Link ? QStringLiteral("L:") : QStringLiteral("P:")) + m.text;
      // Bubbles turn taps into character positions, so start and length must cut exactly the
      // matched text out of the original string.
      EXPECT_EQ(c.text.mid(m.start, m.length), m.text);
    }
    EXPECT_EQ(got, c.found) << c.text.toStdString();
  }
}

TEST_F(MessageCellsTest, BurnCountdown) {
  const QVariantMap burn{{QStringLiteral("isYHJF"), QStringLiteral("1")}};
  CellDeleteSpy spy;
  // Fresh start: "10", "9" at once, "0" and the removal nine seconds later.
  auto fresh = cellTestModel(1, false, burn, true);
  fresh->content = QStringLiteral("阅后即焚");
  auto *cell = showCell(fresh, 10);
  // Set after the cell is shown, which is early enough: a fresh countdown asks for the removal
  // only with its last tick.
  cell->setDelegate(&spy);
  auto *bubble = cell->bubbleView();
  EXPECT_TRUE(bubble->numberLabel()->isVisible());
  // The first tick is already on its way through the queues, but the event loop has not run yet,
  // so the badge still shows the starting value.
  EXPECT_EQ(bubble->numberLabel()->text(), QStringLiteral("10"));
  // At (3, -3) of the bubble, whole: the bubble does not cut it.
  EXPECT_EQ(bubble->numberLabel()->mapTo(cell, QPoint()) - bubble->mapTo(cell, QPoint()), QPoint(3, -3));
  EXPECT_EQ(bubble->numberLabel()->visibleRegion().boundingRect(), QRect(0, 0, 12, 12));
  // A tap on the badge opens nothing of its own: it reaches the bubble.
  EXPECT_TRUE(bubble->numberLabel()->testAttribute(Qt::WA_TransparentForMouseEvents));
  ASSERT_TRUE(badgeReads(bubble, QStringLiteral("9")));
  // Each tick is written to the preferences under the message's id. That is how a bubble made
  // later for the same message knows where to go on.
  EXPECT_EQ(Preferences::standard().stringForKey(fresh->messageId()), QStringLiteral("9"));
  shoot(QStringLiteral("burn-countdown"));
  // Waiting for the badge after each second keeps the steps apart: the tick has come back to the
  // main queue before the clock moves again.
  for (int i = 8; i >= 1; --i) {
    clock->advance(1);
    ASSERT_TRUE(badgeReads(bubble, QString::number(i)));
  }
  EXPECT_TRUE(spy.removed.isEmpty());
  clock->advance(1);
  ASSERT_TRUE(badgeReads(bubble, QStringLiteral("0")));
  ASSERT_EQ(spy.removed.size(), 1);
  EXPECT_EQ(spy.removed[0], fresh);
  EXPECT_FALSE(bubble->countdownRunning());
  // Three more seconds with the events handled: a countdown that had not stopped would now show
  // "-1".
  clock->advance(3);
  QCoreApplication::processEvents();
  EXPECT_EQ(bubble->numberLabel()->text(), QStringLiteral("0"));
  delete cell;

  // Stored "6" goes on from "6" a second later (a bubble made again by a
  // reload must not lose a second); stored "0" ends with "-1"; negative
  // starts afresh at "10" and ticks at once.
  struct Case {
    QString stored, first, afterTick;
    bool waitsASecond, removed;
  };
  // Values read by their leading integer: "5x" is 5, "-2x" is below 0.
  const Case cases[] = {{QStringLiteral("6"), QStringLiteral("6"), QStringLiteral("5"), true, false},
                        {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("-1"), true, true},
                        {QStringLiteral("-1"), QStringLiteral("10"), QStringLiteral("9"), false, false},
                        {QStringLiteral("5x"), QStringLiteral("5x"), QStringLiteral("4"), true, false},
                        {QStringLiteral(" 3 "), QStringLiteral(" 3 "), QStringLiteral("2"), true, false},
                        {QStringLiteral("-2x"), QStringLiteral("10"), QStringLiteral("9"), false, false}};
  for (const Case &c : cases) {
    spy.removed.clear();
    auto m = cellTestModel(2, false, burn, true);
    // Has to be stored before the cell is shown, because the bubble picks up its starting value
    // then.
    Preferences::standard().setString(m->messageId(), c.stored);
    auto *again = showCell(m, 10);
    again->setDelegate(&spy);
    EXPECT_EQ(again->bubbleView()->numberLabel()->text(), c.first);
    if (c.waitsASecond) {
      TestSupport::pauseThenCheckNothing(50);  // long enough for an immediate tick to come through
      EXPECT_EQ(again->bubbleView()->numberLabel()->text(), c.first) << c.stored.toStdString();
      clock->advance(1);
    }
    ASSERT_TRUE(badgeReads(again->bubbleView(), c.afterTick)) << c.stored.toStdString();
    EXPECT_EQ(Preferences::standard().stringForKey(m->messageId()), c.afterTick);
    EXPECT_EQ(spy.removed.size(), c.removed ? 1 : 0);
    delete again;
  }
  // Three reloads within a second make three bubbles; the count loses nothing.
  {
    auto m = cellTestModel(3, false, burn, true);
    Preferences::standard().setString(m->messageId(), QStringLiteral("7"));
    // The clock never moves in this loop, so none of the three bubbles may tick. If a bubble
    // ticked as soon as it was made, the count would drop from 7 to 4 by reloading alone.
    for (int i = 0; i < 3; ++i) {
      auto *reloaded = showCell(m, 10);
      TestSupport::pauseThenCheckNothing(50);
      EXPECT_EQ(reloaded->bubbleView()->numberLabel()->text(), QStringLiteral("7"));
      delete reloaded;
    }
    EXPECT_EQ(Preferences::standard().stringForKey(m->messageId()), QStringLiteral("7"));
  }
  // A reload that shows the message in a new bubble while the old one lives
  // on (a cell kept for reuse): only the new one counts, and nothing writes
  // the countdown back once the message is gone.
  {
    spy.removed.clear();
    auto m = cellTestModel(4, false, burn, true);
    Preferences::standard().setString(m->messageId(), QStringLiteral("2"));
    auto *old = showCell(m, 10);
    // The reload makes the message's model again.
    auto again = std::make_shared<MessageModel>(*m);
    auto *shown = showCell(again, 10);
    shown->setDelegate(&spy);
    // Both cells report to the same spy, so a removal asked for by the old cell as well would make
    // the list two long.
    old->setDelegate(&spy);
    clock->advance(1);
    ASSERT_TRUE(badgeReads(shown->bubbleView(), QStringLiteral("1")));
    TestSupport::pauseThenCheckNothing(50);
    EXPECT_EQ(Preferences::standard().stringForKey(m->messageId()), QStringLiteral("1")) << "one tick, not two";
    // The newer bubble has taken the countdown over; the old cell is still alive but no longer
    // counts.
    EXPECT_FALSE(old->bubbleView()->countdownRunning());
    clock->advance(1);
    ASSERT_TRUE(badgeReads(shown->bubbleView(), QStringLiteral("0")));
    ASSERT_EQ(spy.removed.size(), 1);
    BurnCountdown::forget(m->messageId());  // what the chat does with the removal
    // Two seconds pass after the entry was dropped. A tick still running would store the value
    // again and leave an entry for a message that is gone.
    clock->advance(2);
    TestSupport::pauseThenCheckNothing(50);
    EXPECT_FALSE(Preferences::standard().objectForKey(m->messageId()).isValid());
    delete old;
    delete shown;
  }
  // Own burn messages and unread ones run no countdown.
  auto own = cellTestModel(1, true, burn, true);
  own->content = QStringLiteral("我发的");
  auto *ownCell = showCell(own, 10);
  EXPECT_FALSE(ownCell->bubbleView()->numberLabel()->isVisible());
  EXPECT_FALSE(ownCell->bubbleView()->countdownRunning());
}

TEST_F(MessageCellsTest, RemarkImageViewAndTimeCell) {
  auto *remark = new EMRemarkImageView(sink->view());
  remark->setGeometry(10, 10, 60, 60);
  remark->setImage(QImage(10, 10, QImage::Format_RGB32));
  remark->show();
  // In a 60 by 60 view the picture keeps 5 free on the left and right and sits at the bottom, 50
  // by 50. The label's lower edge is at 50, so it lies over the picture and not below it.
  EXPECT_EQ(remark->imageView()->geometry(), QRect(5, 10, 50, 50));
  EXPECT_EQ(remark->remarkLabel()->geometry().bottom() + 1, 50);
  EXPECT_FALSE(remark->editing);
  EMChatTimeCell time;
  EXPECT_EQ(time.reuseIdentifier(), QStringLiteral("MessageCellTime"));
  EXPECT_EQ(time.selectionStyle(), ui::TableViewCell::SelectionStyle::None);
}

TEST_F(MessageCellsTest, EachKindDrawnOnItsSide) {
  const QVariantMap burn{{QStringLiteral("isYHJF"), QStringLiteral("1")}};
  const QVariantMap post{{QStringLiteral("TID"), QStringLiteral("88")}, {QStringLiteral("CircleID"), QStringLiteral("5")}};
  QImage photo(300, 150, QImage::Format_RGB32);
  photo.fill(QColor(90, 150, 200));
  struct Case {
    const char *name;
    int type;
    bool own;
    int chatType;
    QVariantMap extras;
    bool read;
    int state;
    QString content;
  };
  const Case cases[] = {
      {"text-own", 1, true, 0, {}, true, 2, QStringLiteral("今天下午三点见😀")},
      {"text-other-group", 1, false, 1, {}, true, 2, QStringLiteral("收到，大家准时到😊")},
      {"text-link-number", 1, false, 0, {}, true, 2, QStringLiteral("详情见 www.example.com 电话 138-0013-8000 👍")},
      {"circle-post-own", 1, true, 1, post, true, 2, QStringLiteral("我在圈子里发了新帖子，快来看看")},
      {"circle-post-other", 1, false, 1, post, true, 2, QStringLiteral("圈子里有新帖子啦")},
      {"picture-own", 2, true, 0, {}, true, 2, {}},
      {"picture-other-group", 2, false, 1, {}, true, 2, {}},
      {"video-other", 3, false, 0, {}, true, 2, {}},
      {"position-own", 4, true, 0, {}, true, 2, {}},
      {"voice-own", 5, true, 0, {}, true, 2, {}},
      {"voice-unplayed", 5, false, 0, {}, true, 2, {}},
      {"voice-played", 5, false, 1, {}, true, 2, {}},
      {"burn-cover", 2, false, 0, burn, false, 2, {}},
      {"state-pending", 1, true, 0, {}, true, 0, QStringLiteral("还没发出去")},
      {"state-sending", 1, true, 0, {}, true, 1, QStringLiteral("正在发送中")},
      {"state-delivered", 1, true, 0, {}, true, 2, QStringLiteral("已送达")},
      {"state-failed", 1, true, 0, {}, true, 3, QStringLiteral("发送失败了")},
  };
  const QRgb base = qRgb(0xeb, 0xeb, 0xeb);
  for (const Case &c : cases) {
    auto m = cellTestModel(c.type, c.own, c.extras, c.read, c.chatType);
    m->content = c.content;
    m->message->setSendPhase(ImSendState(c.state));
    // Size, pictures, address and time are filled in for every case, whatever its kind; each
    // bubble takes what it needs. The 300 by 150 picture becomes 120 by 60 inside its bubble.
    m->size = QSizeF(300, 150);
    m->image = photo;
    m->thumbnailImage = photo.scaled(150, 75);
    m->address = QStringLiteral("北京市东城区东长安街");
    m->time = 8;
    // Only one row counts as played. QByteArray compares the characters, where comparing two char
    // pointers would compare addresses.
    m->isPlayed = QByteArray(c.name) == "voice-played";
    auto *cell = showCell(m, 60);
    QCoreApplication::processEvents();
    // The picture is of the controller's view, so the bubble's frame, which is relative to the
    // cell, is moved by the cell's position on the next line.
    const QImage shot = sink->view()->grab().toImage();
    const QRect bubble = cell->bubbleView()->geometry().translated(cell->pos());
    // The bubble is drawn, and nothing is drawn in the same place on the other side.
    EXPECT_GT(Screenshots::inkInside(shot, bubble.adjusted(2, 2, -2, -2), base), bubble.width() * bubble.height() / 2)
        << c.name;
    // The bubble's edge marks (the voice dot) may reach a little past it.
    QRect drawn = bubble;
    if (auto *voice = qobject_cast<EMChatAudioBubbleView *>(cell->bubbleView()); voice && voice->unreadDot()->isVisible())
      drawn |= QRect(voice->unreadDot()->mapTo(sink->view(), QPoint()), voice->unreadDot()->size());
    // For own messages the strip ends 30 before the bubble, because the send marker stands in that
    // gap. For received ones it starts just past the bubble, or past the voice dot if that reaches
    // further, and runs to the view's edge.
    const QRect away = c.own ? QRect(0, bubble.y(), drawn.x() - 30, bubble.height())
                             : QRect(drawn.right() + 2, bubble.y(), shot.width() - drawn.right() - 2, bubble.height());
    EXPECT_EQ(Screenshots::inkInside(shot, away, base), 0) << c.name;
    // The avatar must be on the outer side: right of the bubble for own messages, left of it for
    // the others.
    EXPECT_EQ(cell->headImageView()->x() > bubble.x(), c.own) << c.name;
    Screenshots::keep(shot, QStringLiteral("chat-cell-%1.png").arg(QString::fromLatin1(c.name)));
    delete cell;
  }
}

TEST_F(MessageCellsTest, ImageChoiceBySide) {
  QImage full(40, 20, QImage::Format_RGB32), thumb(20, 10, QImage::Format_RGB32);
  full.fill(Qt::red);
  thumb.fill(Qt::blue);
  struct Case {
    bool own;
    bool hasFull, hasThumb;
    const char *shows;  // "full", "thumb" or "url"
  };
  // Own messages want the full picture, received ones the thumbnail. A received one without a
  // thumbnail falls back to the full picture, but an own one with only a thumbnail in memory does
  // not use it and goes to the URL. With neither, the URL is used as well.
  const Case cases[] = {{true, true, true, "full"},   {false, true, true, "thumb"}, {false, true, false, "full"},
                        {true, false, true, "url"},   {false, false, false, "url"}};
  for (const Case &c : cases) {
    auto m = cellTestModel(2, c.own);
    m->size = QSizeF(40, 20);
    if (c.hasFull) m->image = full;
    if (c.hasThumb) m->thumbnailImage = thumb;
    m->imageRemoteURL = QUrl(QStringLiteral("http://127.0.0.1:9/none.jpg"));
    auto *cell = showCell(m);
    auto *bubble = static_cast<EMChatImageBubbleView *>(cell->bubbleView());
    EXPECT_EQ(bubble->imageView()->geometry(), bubble->contentRect());
    const QString shows = QString::fromLatin1(c.shows);
    if (shows == QStringLiteral("url")) {
      EXPECT_EQ(RemoteImage::currentURL(bubble->imageView()), m->imageRemoteURL.toString());
      // While the remote picture is not there, the view shows the "imageDownloadFail" picture;
      // only the size is compared to recognise it.
      EXPECT_EQ(RemoteImage::shownImage(bubble->imageView()).size(),
                ui::Image::named(QStringLiteral("imageDownloadFail")).size());
    } else {
      // QImage compares pixels, and one picture is red and the other blue, so a mix-up cannot
      // pass.
      EXPECT_EQ(bubble->imageView()->image(), shows == QStringLiteral("full") ? full : thumb) << c.own;
    }
    delete cell;
  }
  // A message's model holds no pixels: the row reads the thumbnail file.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("thumb.png"));
  ASSERT_TRUE(thumb.save(file));
  for (bool own : {true, false}) {
    auto m = cellTestModel(2, own);
    m->size = QSizeF(40, 20);
    // Unlike the thumbnail in memory, the file serves both sides: an own message shows it too.
    m->messageBody.thumbnailFile = file;
    auto *cell = showCell(m);
    const QImage shown = static_cast<EMChatImageBubbleView *>(cell->bubbleView())->imageView()->image();
    EXPECT_EQ(shown.size(), thumb.size()) << own;
    // PNG keeps colours exactly, so the pixel can be compared with plain blue without any
    // tolerance.
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::blue)) << own;
    delete cell;
  }
}

}  // namespace message_cells_test
